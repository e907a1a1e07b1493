/*
 * Turns one parsed request into an Answer value, without touching the socket. answerRequest checks
 * host, origin and method in that order, then hands over to answerGet, which tries the two
 * live-reload paths before it looks for a file in the served folder. The size and name of a found
 * file decide whether it is read into memory, streamed with a script tag put in, or streamed as it
 * is. No state is kept between calls; a streamed answer carries only the file's resolved path and
 * size, so the file can still change or vanish before it is sent.
 */
#include "serve/request_answer.h"

#include <memory>

#include "platform/file_system.h"
#include "serve/content_type.h"
#include "serve/reload_script.h"
#include "serve/request_path.h"

namespace {

// A page is read whole, for the script to go in, up to this size; a larger one is sent in
// pieces with the script put in on the way, so that no page makes a connection hold more.
const int64_t kLargestPageReadWhole = 64 * 1024;
// A page larger than this goes out as it is, without the script.
const int64_t kLargestPageWithScript = 16 * 1024 * 1024;
// The pieces in which a page is looked through for its </body>.
const size_t kScanPiece = 64 * 1024;

const char kNotFoundPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Not found</title></head>\n"
    "<body><h1>Not found</h1><p>The served folder has no file of this name.</p></body></html>\n";

// Leaves `kind` at its default, Body, so the text travels inside the answer.
Answer bodyAnswer(unsigned status, const char* type, std::string body) {
  Answer answer;
  answer.status = status;
  answer.fields.emplace_back("Content-Type", type);
  answer.body = std::move(body);
  return answer;
}

Answer textAnswer(unsigned status, std::string text) {
  return bodyAnswer(status, "text/plain; charset=utf-8", std::move(text));
}

// Where the page `file` ends its body, read a piece at a time; false when it cannot be read.
bool findBodyEnd(const ServedFolder& folder, const ServedFile& file, uint64_t* at) {
  std::unique_ptr<ReadHandle> handle = folder.fileSystem->openForReading(file.path, nullptr);
  if (!handle) return false;
  BodyEndFinder finder;
  std::unique_ptr<char[]> piece(new char[kScanPiece]);
  uint64_t left = static_cast<uint64_t>(file.size);
  while (left > 0) {
    // A file of 150 KiB is asked for in pieces of 64, 64 and 22 KiB; the buffer is reused, so the
    // finder has to carry a tag split between two pieces.
    size_t want = left < kScanPiece ? static_cast<size_t>(left) : kScanPiece;
    size_t got = 0;
    // A read of no bytes means the file is now shorter than its recorded size; without this check
    // `left` would stop falling and the loop would not end.
    if (!handle->read(piece.get(), want, &got, nullptr) || got == 0) return false;
    finder.feed(piece.get(), got);
    left -= got;
  }
  *at = finder.lastBodyEnd() == BodyEndFinder::kNone ? static_cast<uint64_t>(file.size)
                                                     : finder.lastBodyEnd();
  return true;
}

// The answer for the found file `file`.
Answer fileAnswer(const ServedFolder& folder, const ServedFile& file) {
  // Nothing is opened here, so a failure to open shows up only when the file is sent.
  if (!isHtmlName(file.name) || file.size > kLargestPageWithScript) {
    Answer answer;
    answer.kind = AnswerKind::File;
    answer.fields.emplace_back("Content-Type", contentTypeFor(file.name));
    answer.file = file;
    return answer;
  }
  // Exactly 65536 bytes is still read whole; one byte more takes the streamed way below.
  if (file.size <= kLargestPageReadWhole) {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    if (folder.fileSystem->readWholeFile(file.path, true, static_cast<size_t>(file.size), &bytes,
                                         &size, nullptr) != ReadOutcome::Read) {
      return textAnswer(404, "The file cannot be read.\n");
    }
    return bodyAnswer(200, contentTypeFor(file.name),
                      injectReloadScript(std::string(bytes.get(), size), file.name));
  }
  Answer answer;
  // The scan runs before any field is set, and a failure drops this answer for a plain 404.
  if (!findBodyEnd(folder, file, &answer.insertAt)) {
    return textAnswer(404, "The file cannot be read.\n");
  }
  answer.kind = AnswerKind::Page;
  answer.fields.emplace_back("Content-Type", contentTypeFor(file.name));
  answer.file = file;
  answer.insert = reloadScriptTag(file.name);
  return answer;
}

Answer answerGet(const ServedRequest& request, const ServedFolder& folder) {
  const std::string& target = request.target;
  // Without a '?', find gives npos and substr keeps the whole target. The two comparisons below
  // use the path as sent, with escapes undecoded, and come before the file lookup.
  const std::string pathOnly = target.substr(0, target.find('?'));
  if (pathOnly == kLiveReloadEventsPath) {
    if (!request.upgrade) return textAnswer(426, "This is a WebSocket.\n");
    Answer answer;
    answer.kind = AnswerKind::Upgrade;
    answer.status = 101;
    return answer;
  }
  if (pathOnly == kLiveReloadScriptPath) {
    return bodyAnswer(200, "text/javascript; charset=utf-8", reloadScriptSource());
  }
  RequestPath path;
  PathVerdict verdict = parseRequestTarget(target, &path);
  if (verdict == PathVerdict::BadRequest) {
    return textAnswer(400, "The server cannot take this path.\n");
  }
  ServedFile file;
  // A hidden name skips the lookup and gets the same 404 page as a missing file, but without the
  // script.
  FileLookup found =
      verdict == PathVerdict::Ok ? findServedFile(folder, path, &file) : FileLookup::NotFound;
  if (found == FileLookup::AddSlash) {
    Answer answer;
    answer.status = 301;
    // The path keeps its escapes and the query its '?': "/docs?x=1" is sent to "/docs/?x=1".
    answer.fields.emplace_back("Location", path.rawPath + "/" + path.query);
    answer.fields.emplace_back("Content-Type", "text/plain; charset=utf-8");
    answer.body = "This is a folder: its page is at " + path.rawPath + "/\n";
    return answer;
  }
  if (found == FileLookup::NotFound) {
    // The page of a name that could be made still follows the rounds, so that it appears
    // once it is made.
    std::string page = kNotFoundPage;
    if (verdict == PathVerdict::Ok) page = injectReloadScript(page, servedName(path));
    return bodyAnswer(404, "text/html; charset=utf-8", page);
  }
  return fileAnswer(folder, file);
}

}  // namespace

// `insert` is empty for a File, so one sum serves File and Page. `headOnly` is ignored: the length
// is that of the GET body.
uint64_t Answer::length() const {
  if (kind == AnswerKind::Body) return body.size();
  if (kind == AnswerKind::Upgrade) return 0;
  return static_cast<uint64_t>(file.size) + insert.size();
}

Answer answerRequest(const ServedRequest& request, const ServedFolder& folder,
                     const ServedAddress& address) {
  const bool head = request.method == "HEAD";
  Answer answer;
  if (!request.hasHost) {
    answer = textAnswer(400, "The request names no host.\n");
  } else if (!isAllowedHost(request.host, address)) {
    answer = textAnswer(
        403, "This server answers only requests addressed to it by localhost or its address.\n");
  } else if (request.hasOrigin && !isAllowedOrigin(request.origin, address)) {
    answer = textAnswer(403, "This server answers only its own pages.\n");
  } else if (request.method != "GET" && !head) {
    answer.status = 405;
    answer.fields.emplace_back("Allow", "GET, HEAD");
    answer.fields.emplace_back("Content-Type", "text/plain; charset=utf-8");
    answer.body = "The server is read-only: it answers GET and HEAD.\n";
  } else {
    answer = answerGet(request, folder);
  }
  // Set last, because the branches above replace the whole answer.
  answer.headOnly = head && answer.kind != AnswerKind::Upgrade;
  return answer;
}

Answer answerUnreadable(ReadFault fault) {
  switch (fault) {
    case ReadFault::BodyTooLarge:
      return textAnswer(413, "The request is too large.\n");
    case ReadFault::HeadTooLarge:
      return textAnswer(431, "The request is too large.\n");
    case ReadFault::Unreadable:
      break;
  }
  return textAnswer(400, "The request could not be read.\n");
}

Answer answerUnreadableFile(bool headOnly) {
  Answer answer = textAnswer(404, "The file cannot be read.\n");
  answer.headOnly = headOnly;
  return answer;
}
