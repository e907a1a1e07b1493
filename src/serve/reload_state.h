// What the live-reload clients are told: the rounds the caller announces, the pages whose last
// round failed (kept until a good round, each with the round it last failed in, so that a
// client can tell a new failure from one it was shown), and the JSON messages that carry both.
#ifndef VELMORA_SERVE_RELOAD_STATE_H_
#define VELMORA_SERVE_RELOAD_STATE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// A page that failed in a round, with the message lines the terminal showed for it.
struct PageFailure {
  std::string page;  ///< its output, relative to the served folder; "" for no one page
  std::vector<std::string> lines;
};

/// What one round made: the outputs written, and the pages that failed and kept their last good
/// output (to ReloadState: relative to the served folder, '/' or '\\' between names).
struct ReloadRound {
  std::vector<std::string> changed;
  std::vector<PageFailure> failed;
};

class ReloadState {
 public:
  explicit ReloadState(std::string serverId) : serverId_(std::move(serverId)) {}

  /// Takes in a round: a changed page is good again, then the failed pages are recorded; a
  /// failure of no one page lasts one round. Returns the message for the clients.
  std::string apply(const ReloadRound& round);

  /// The message a client gets when it connects: the server, its round, the failures.
  std::string hello() const;

 private:
  std::string failuresJson() const;

  struct Failure {
    uint64_t round = 0;  ///< the round the page last failed in
    std::vector<std::string> lines;
  };

  std::string serverId_;
  uint64_t round_ = 0;
  std::map<std::string, Failure> failures_;
};

/// A served-folder path as the clients name it: '/' between names, no leading "./" or '/'.
std::string clientPath(const std::string& path);

/// `text` as a JSON string, quoted; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);

#endif  // VELMORA_SERVE_RELOAD_STATE_H_
