// What the preview server answers to one request, decided apart from the connection that
// carries it: from the request, the served folder and the address listened on, an answer to
// send (a text or a page, a file to send in pieces, a redirect, a refusal) or the hand-over of
// the connection to the live-reload events. The connection only reads and writes.
#ifndef VELMORA_SERVE_REQUEST_ANSWER_H_
#define VELMORA_SERVE_REQUEST_ANSWER_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "serve/host_check.h"
#include "serve/site_files.h"

/// A request as it was read.
struct ServedRequest {
  std::string method;  ///< as sent: "GET", "HEAD", ...
  std::string target;  ///< the request target, as sent
  bool hasHost = false;
  std::string host;  ///< the Host field, when there is one
  bool hasOrigin = false;
  std::string origin;    ///< the Origin field, when there is one
  bool upgrade = false;  ///< it asks for a WebSocket
};

/// What is sent back.
enum class AnswerKind {
  Body,     ///< `body`, whole
  File,     ///< the file `file`, in pieces
  Page,     ///< the page `file` in pieces, with `insert` put in at `insertAt`
  Upgrade,  ///< no answer here: the connection becomes a live-reload client
};

struct Answer {
  AnswerKind kind = AnswerKind::Body;
  unsigned status = 200;
  /// The answer's own fields, in order (the connection adds those of every answer).
  std::vector<std::pair<std::string, std::string>> fields;
  std::string body;       ///< Body
  ServedFile file;        ///< File and Page
  std::string insert;     ///< Page: the live-reload script's tag
  uint64_t insertAt = 0;  ///< Page: where it goes, from the start of the file
  bool headOnly = false;  ///< HEAD: the fields of GET, without the body
  /// The bytes of the answer's body: the body, the file, or the page with its tag.
  uint64_t length() const;
};

/// The answer to `request`.
Answer answerRequest(const ServedRequest& request, const ServedFolder& folder,
                     const ServedAddress& address);

/// Why a request could not be read; the answer says so, then the connection ends.
enum class ReadFault { BodyTooLarge, HeadTooLarge, Unreadable };

Answer answerUnreadable(ReadFault fault);

/// The answer when the file of an answer cannot be opened after all.
Answer answerUnreadableFile(bool headOnly);

#endif  // VELMORA_SERVE_REQUEST_ANSWER_H_
