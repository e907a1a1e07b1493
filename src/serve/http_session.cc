// One HTTP connection of the preview server: reads requests with Beast's parser, has each
// answered (request_answer.h) and sends the answer: a body whole, a file or a large page in
// pieces (the page's live-reload script put in on the way), so that neither a large file nor a
// client that stops reading holds more than a piece; or hands the connection over to the
// live-reload events.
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
#include "serve/request_answer.h"
#include "serve/server_core.h"

namespace beast = boost::beast;
namespace http = boost::beast::http;

namespace {

// A client that sends nothing for this long, between requests or within one, is dropped; and
// so is one that takes this long to take one piece of an answer.
const std::chrono::seconds kIdleTimeout(30);
// A request's head (its line and fields) and its body are small for GET and HEAD.
const std::uint32_t kHeaderLimit = 16 * 1024;
const std::uint64_t kBodyLimit = 64 * 1024;
// Files and large pages go out in pieces of this size.
const size_t kChunkSize = 64 * 1024;

ServedRequest servedRequest(const HttpRequest& request) {
  ServedRequest served;
  served.method = std::string(request.method_string());
  served.target = std::string(request.target());
  auto host = request.find(http::field::host);
  served.hasHost = host != request.end();
  if (served.hasHost) served.host = std::string(host->value());
  auto origin = request.find(http::field::origin);
  served.hasOrigin = origin != request.end();
  if (served.hasOrigin) served.origin = std::string(origin->value());
  served.upgrade = beast::websocket::is_upgrade(request);
  return served;
}

class HttpSession : public Connection, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(ServerCore& core, boost::asio::ip::tcp::socket socket)
      : core_(core), stream_(std::move(socket)) {
    core_.connections.insert(this);
    core_.touch(*this);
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
    core_.touch(*this);
    if (ec == http::error::end_of_stream) {
      stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
      return;
    }
    if (ec) {
      // A request that Beast cannot read gets an answer, and the connection ends: where the
      // next request would begin is not known. A lost or idle client gets none.
      if (ec.category() != http::make_error_code(http::error::bad_target).category()) return;
      version_ = 11;
      keepAlive_ = false;
      ReadFault fault = ec == http::error::body_limit     ? ReadFault::BodyTooLarge
                        : ec == http::error::header_limit ? ReadFault::HeadTooLarge
                                                          : ReadFault::Unreadable;
      send(answerUnreadable(fault));
      return;
    }
    HttpRequest request = parser_->release();
    version_ = request.version();
    keepAlive_ = request.keep_alive();
    Answer answer = answerRequest(servedRequest(request), core_.folder, core_.served);
    if (answer.kind == AnswerKind::Upgrade) {
      handedOver_ = true;
      core_.connections.erase(this);
      startEventSession(core_, std::move(stream_), std::move(request));
      return;
    }
    send(std::move(answer));
  }

  // Fields of every answer: nothing is cached, since a served file may change at any moment,
  // and no type is guessed from the content.
  template <class Body>
  void setFields(http::response<Body>& response, const Answer& answer) {
    for (const auto& field : answer.fields) response.set(field.first, field.second);
    response.set(http::field::server, "velmora");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
  }

  void send(Answer answer) {
    if (answer.kind == AnswerKind::Body || (answer.kind == AnswerKind::Page && answer.headOnly)) {
      sendBody(answer);
    } else {
      sendPieces(std::move(answer));
    }
  }

  // A body whole (or the head of a page's answer, which has the same fields).
  void sendBody(const Answer& answer) {
    http::response<http::string_body> response(static_cast<http::status>(answer.status), version_);
    setFields(response, answer);
    response.keep_alive(keepAlive_);
    if (answer.headOnly) {
      http::response<http::empty_body> head(response.result(), response.version());
      for (const auto& field : response) head.set(field.name_string(), field.value());
      head.content_length(answer.length());
      head.keep_alive(keepAlive_);
      write(std::make_shared<http::response<http::empty_body>>(std::move(head)));
      return;
    }
    response.body() = answer.body;
    response.prepare_payload();
    write(std::make_shared<http::response<http::string_body>>(std::move(response)));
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
    core_.touch(*this);
    if (ec) return;
    if (close) {
      stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
      return;
    }
    readRequest();
  }

  // A file, or a page with its script, goes out as its head, then a piece at a time.
  void sendPieces(Answer answer) {
    if (answer.headOnly) {
      http::response<http::empty_body> head(static_cast<http::status>(answer.status), version_);
      setFields(head, answer);
      head.content_length(answer.length());
      head.keep_alive(keepAlive_);
      write(std::make_shared<http::response<http::empty_body>>(std::move(head)));
      return;
    }
    file_ = core_.folder.fileSystem->openForReading(answer.file.path, nullptr);
    if (!file_) {
      sendBody(answerUnreadableFile(false));
      return;
    }
    pieces_.emplace(static_cast<http::status>(answer.status), version_);
    setFields(*pieces_, answer);
    if (answer.kind == AnswerKind::Page) {
      // The fields in the order of a page sent whole.
      pieces_->keep_alive(keepAlive_);
      pieces_->content_length(answer.length());
    } else {
      pieces_->content_length(answer.length());
      pieces_->keep_alive(keepAlive_);
    }
    pieces_->body().data = nullptr;
    pieces_->body().more = true;
    answer_ = std::move(answer);
    remaining_ = static_cast<uint64_t>(answer_.file.size);
    position_ = 0;
    inserted_ = answer_.insert.empty();
    serializer_.emplace(*pieces_);
    chunk_.resize(kChunkSize);
    stream_.expires_after(kIdleTimeout);
    http::async_write_header(stream_, *serializer_,
                             [self = shared_from_this()](beast::error_code ec, size_t) {
                               self->core_.touch(*self);
                               if (!ec) self->sendPiece();
                             });
  }

  void sendPiece() {
    char* data = nullptr;
    size_t size = 0;
    if (!inserted_ && position_ == answer_.insertAt) {
      inserted_ = true;
      data = answer_.insert.data();
      size = answer_.insert.size();
    } else {
      uint64_t until = inserted_ ? remaining_ : answer_.insertAt - position_;
      size_t want = until < chunk_.size() ? static_cast<size_t>(until) : chunk_.size();
      size_t got = 0;
      if (want > 0 && !file_->read(chunk_.data(), want, &got, nullptr)) got = 0;
      if (got < want) {
        // The file shrank after its size was sent: the client can only be told by the end of
        // the connection.
        stream_.close();
        return;
      }
      remaining_ -= got;
      position_ += got;
      data = got > 0 ? chunk_.data() : nullptr;
      size = got;
    }
    pieces_->body().data = data;
    pieces_->body().size = size;
    pieces_->body().more = remaining_ > 0 || !inserted_;
    stream_.expires_after(kIdleTimeout);
    http::async_write(stream_, *serializer_,
                      [self = shared_from_this()](beast::error_code ec, size_t) {
                        self->core_.touch(*self);
                        if (ec == http::error::need_buffer) ec = {};
                        if (ec) return;
                        if (!self->serializer_->is_done()) {
                          self->sendPiece();
                          return;
                        }
                        self->endPieces();
                      });
  }

  void endPieces() {
    const bool close = pieces_->need_eof();
    file_.reset();
    serializer_.reset();
    pieces_.reset();
    answer_ = Answer();
    std::vector<char>().swap(chunk_);
    afterAnswer(beast::error_code(), close);
  }

  ServerCore& core_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  unsigned version_ = 11;  // of the request being answered
  bool keepAlive_ = false;
  bool handedOver_ = false;
  // The file or page being sent, and what sends it.
  Answer answer_;
  std::unique_ptr<ReadHandle> file_;
  uint64_t remaining_ = 0;  ///< bytes of the file still to send
  uint64_t position_ = 0;   ///< bytes of the file sent
  bool inserted_ = true;    ///< the page's script is sent
  std::vector<char> chunk_;
  std::optional<http::response<http::buffer_body>> pieces_;
  std::optional<http::response_serializer<http::buffer_body>> serializer_;
};

}  // namespace

void startHttpSession(ServerCore& core, boost::asio::ip::tcp::socket socket) {
  boost::system::error_code ec;
  socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
  std::make_shared<HttpSession>(core, std::move(socket))->readRequest();
}
