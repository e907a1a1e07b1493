// One HTTP connection of the preview server: reads requests with Beast's parser, refuses those
// addressed to another host or from another site, and answers GET and HEAD with the served
// folder's files. HTML pages are read whole and get the live-reload script; other files (and
// pages too large to read whole) are sent in chunks, so that neither a large file nor a client
// that stops reading holds memory.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "serve/content_type.h"
#include "serve/reload_script.h"
#include "serve/request_path.h"
#include "serve/server_core.h"
#include "serve/site_files.h"

namespace beast = boost::beast;
namespace http = boost::beast::http;

namespace {

// A client that sends nothing for this long, between requests or within one, is dropped; and
// so is one that takes this long to take one piece of an answer.
const std::chrono::seconds kIdleTimeout(30);
// A request's head (its line and fields) and its body are small for GET and HEAD.
const std::uint32_t kHeaderLimit = 16 * 1024;
const std::uint64_t kBodyLimit = 64 * 1024;
// Files that are not pages go out in pieces of this size.
const size_t kChunkSize = 64 * 1024;
// A page is read whole, for the script to go in; one larger than this goes out as it is, in
// pieces, so that no page can make a connection hold more.
const int64_t kLargestPageToRead = 16 * 1024 * 1024;

const char kNotFoundPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Not found</title></head>\n"
    "<body><h1>Not found</h1><p>The served folder has no file of this name.</p></body></html>\n";

class HttpSession : public Connection, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(ServerCore& core, boost::asio::ip::tcp::socket socket)
      : core_(core), stream_(std::move(socket)) {
    core_.connections.insert(this);
  }

  ~HttpSession() override {
    if (!handedOver_) core_.connections.erase(this);
  }

  void close() override { stream_.close(); }

  void readRequest() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kIdleTimeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->onRequest(ec); });
  }

 private:
  void onRequest(beast::error_code ec) {
    if (ec == http::error::end_of_stream) {
      stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
      return;
    }
    if (ec) {
      // A request that Beast cannot read gets an answer, and the connection ends: where the
      // next request would begin is not known. A lost or idle client gets none.
      if (ec.category() != http::make_error_code(http::error::bad_target).category()) return;
      request_ = HttpRequest();
      if (ec == http::error::body_limit) {
        sendText(http::status::payload_too_large, "The request is too large.\n", 11, false);
      } else if (ec == http::error::header_limit) {
        sendText(http::status::request_header_fields_too_large, "The request is too large.\n", 11,
                 false);
      } else {
        sendText(http::status::bad_request, "The request could not be read.\n", 11, false);
      }
      return;
    }
    request_ = parser_->release();
    handle();
  }

  void handle() {
    const unsigned version = request_.version();
    const bool keepAlive = request_.keep_alive();
    auto host = request_.find(http::field::host);
    if (host == request_.end()) {
      sendText(http::status::bad_request, "The request names no host.\n", version, keepAlive);
      return;
    }
    if (!isAllowedHost(std::string(host->value()), core_.served)) {
      sendText(http::status::forbidden,
               "This server answers only requests addressed to it by localhost or its address.\n",
               version, keepAlive);
      return;
    }
    auto origin = request_.find(http::field::origin);
    if (origin != request_.end() && !isAllowedOrigin(std::string(origin->value()), core_.served)) {
      sendText(http::status::forbidden, "This server answers only its own pages.\n", version,
               keepAlive);
      return;
    }
    if (request_.method() != http::verb::get && request_.method() != http::verb::head) {
      http::response<http::string_body> response(http::status::method_not_allowed, version);
      response.set(http::field::allow, "GET, HEAD");
      response.set(http::field::content_type, "text/plain; charset=utf-8");
      response.body() = "The server is read-only: it answers GET and HEAD.\n";
      send(std::move(response), keepAlive);
      return;
    }
    const std::string target(request_.target());
    const std::string pathOnly = target.substr(0, target.find('?'));
    if (pathOnly == kLiveReloadEventsPath) {
      if (beast::websocket::is_upgrade(request_)) {
        handedOver_ = true;
        core_.connections.erase(this);
        startEventSession(core_, std::move(stream_), std::move(request_));
      } else {
        sendText(http::status::upgrade_required, "This is a WebSocket.\n", version, keepAlive);
      }
      return;
    }
    if (pathOnly == kLiveReloadScriptPath) {
      sendBody(reloadScriptSource(), "text/javascript; charset=utf-8", http::status::ok);
      return;
    }
    RequestPath path;
    PathVerdict verdict = parseRequestTarget(target, &path);
    if (verdict == PathVerdict::BadRequest) {
      sendText(http::status::bad_request, "The server cannot take this path.\n", version,
               keepAlive);
      return;
    }
    ServedFile file;
    FileLookup found = verdict == PathVerdict::Ok ? findServedFile(core_.folder, path, &file)
                                                  : FileLookup::NotFound;
    if (found == FileLookup::AddSlash) {
      http::response<http::string_body> response(http::status::moved_permanently, version);
      response.set(http::field::location, path.rawPath + "/" + path.query);
      response.set(http::field::content_type, "text/plain; charset=utf-8");
      response.body() = "This is a folder: its page is at " + path.rawPath + "/\n";
      send(std::move(response), keepAlive);
      return;
    }
    if (found == FileLookup::NotFound) {
      // The page of a name that could be made still follows the rounds, so that it appears
      // once it is made.
      std::string page = kNotFoundPage;
      if (verdict == PathVerdict::Ok) page = injectReloadScript(page, servedName(path));
      sendBody(page, "text/html; charset=utf-8", http::status::not_found);
      return;
    }
    if (isHtmlName(file.name) && file.size <= kLargestPageToRead) {
      sendPage(file);
    } else {
      sendFile(file);
    }
  }

  // Fields of every answer: nothing is cached, since a served file may change at any moment,
  // and no type is guessed from the content.
  template <class Body>
  void setCommonFields(http::response<Body>& response) {
    response.set(http::field::server, "velmora");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
  }

  template <class Body>
  void send(http::response<Body>&& response, bool keepAlive) {
    setCommonFields(response);
    response.keep_alive(keepAlive);
    if (request_.method() == http::verb::head) {
      // The same fields as GET, without the body.
      http::response<http::empty_body> head(response.result(), response.version());
      for (const auto& field : response) head.set(field.name_string(), field.value());
      head.content_length(response.body().size());
      head.keep_alive(keepAlive);
      write(std::make_shared<http::response<http::empty_body>>(std::move(head)));
      return;
    }
    response.prepare_payload();
    write(std::make_shared<http::response<Body>>(std::move(response)));
  }

  template <class Message>
  void write(std::shared_ptr<Message> message) {
    const bool close = message->need_eof();
    stream_.expires_after(kIdleTimeout);
    http::async_write(stream_, *message,
                      [self = shared_from_this(), message, close](beast::error_code ec, size_t) {
                        self->afterAnswer(ec, close);
                      });
  }

  void afterAnswer(beast::error_code ec, bool close) {
    if (ec) return;
    if (close) {
      stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
      return;
    }
    readRequest();
  }

  void sendText(http::status status, const std::string& text, unsigned version, bool keepAlive) {
    http::response<http::string_body> response(status, version);
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = text;
    send(std::move(response), keepAlive);
  }

  void sendBody(const std::string& body, const char* type, http::status status) {
    http::response<http::string_body> response(status, request_.version());
    response.set(http::field::content_type, type);
    response.body() = body;
    send(std::move(response), request_.keep_alive());
  }

  // A page is read whole, for the script to go in before its </body>.
  void sendPage(const ServedFile& file) {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    if (core_.folder.fileSystem->readWholeFile(file.path, true, static_cast<size_t>(file.size),
                                               &bytes, &size, nullptr) != ReadOutcome::Read) {
      sendText(http::status::not_found, "The file cannot be read.\n", request_.version(),
               request_.keep_alive());
      return;
    }
    sendBody(injectReloadScript(std::string(bytes.get(), size), file.name),
             contentTypeFor(file.name), http::status::ok);
  }

  // Any other file goes out as its header, then a piece at a time.
  void sendFile(const ServedFile& file) {
    const bool keepAlive = request_.keep_alive();
    if (request_.method() == http::verb::head) {
      http::response<http::empty_body> head(http::status::ok, request_.version());
      head.set(http::field::content_type, contentTypeFor(file.name));
      setCommonFields(head);
      head.content_length(static_cast<uint64_t>(file.size));
      head.keep_alive(keepAlive);
      write(std::make_shared<http::response<http::empty_body>>(std::move(head)));
      return;
    }
    file_ = core_.folder.fileSystem->openForReading(file.path, nullptr);
    if (!file_) {
      sendText(http::status::not_found, "The file cannot be read.\n", request_.version(),
               keepAlive);
      return;
    }
    remaining_ = static_cast<uint64_t>(file.size);
    fileAnswer_.emplace(http::status::ok, request_.version());
    fileAnswer_->set(http::field::content_type, contentTypeFor(file.name));
    setCommonFields(*fileAnswer_);
    fileAnswer_->content_length(remaining_);
    fileAnswer_->keep_alive(keepAlive);
    fileAnswer_->body().data = nullptr;
    fileAnswer_->body().more = true;
    serializer_.emplace(*fileAnswer_);
    chunk_.resize(kChunkSize);
    stream_.expires_after(kIdleTimeout);
    http::async_write_header(stream_, *serializer_,
                             [self = shared_from_this()](beast::error_code ec, size_t) {
                               if (!ec) self->sendChunk();
                             });
  }

  void sendChunk() {
    size_t want = remaining_ < chunk_.size() ? static_cast<size_t>(remaining_) : chunk_.size();
    size_t got = 0;
    if (want > 0 && !file_->read(chunk_.data(), want, &got, nullptr)) got = 0;
    if (got < want) {
      // The file shrank after its size was sent: the client can only be told by the end of
      // the connection.
      stream_.close();
      return;
    }
    remaining_ -= got;
    fileAnswer_->body().data = got > 0 ? chunk_.data() : nullptr;
    fileAnswer_->body().size = got;
    fileAnswer_->body().more = remaining_ > 0;
    stream_.expires_after(kIdleTimeout);
    http::async_write(stream_, *serializer_,
                      [self = shared_from_this()](beast::error_code ec, size_t) {
                        if (ec == http::error::need_buffer) ec = {};
                        if (ec) return;
                        if (!self->serializer_->is_done()) {
                          self->sendChunk();
                          return;
                        }
                        self->endFile();
                      });
  }

  void endFile() {
    const bool close = fileAnswer_->need_eof();
    file_.reset();
    serializer_.reset();
    fileAnswer_.reset();
    std::vector<char>().swap(chunk_);
    afterAnswer(beast::error_code(), close);
  }

  ServerCore& core_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpRequest request_;
  bool handedOver_ = false;
  // The file being sent, and what sends it.
  std::unique_ptr<ReadHandle> file_;
  uint64_t remaining_ = 0;
  std::vector<char> chunk_;
  std::optional<http::response<http::buffer_body>> fileAnswer_;
  std::optional<http::response_serializer<http::buffer_body>> serializer_;
};

}  // namespace

void startHttpSession(ServerCore& core, boost::asio::ip::tcp::socket socket) {
  boost::system::error_code ec;
  socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
  std::make_shared<HttpSession>(core, std::move(socket))->readRequest();
}
