// The live-reload clients: WebSocket connections, which unlike a stream of server-sent events
// do not hold one of the few connections a browser opens to one host, so that any number of
// tabs can follow the rounds. Each gets the server's state when it connects and a message per
// round; one whose messages pile up is dropped, and its page connects again.
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "serve/server_core.h"

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

namespace {

// Messages a client may have waiting before it counts as stuck.
const size_t kMostWaiting = 16;
// A client sends nothing of its own; anything it sends is read and thrown away.
const size_t kLargestMessage = 4096;

}  // namespace

class EventSession : public Connection, public std::enable_shared_from_this<EventSession> {
 public:
  EventSession(ServerCore& core, beast::tcp_stream stream, HttpRequest request)
      : core_(core), socket_(std::move(stream)), request_(std::move(request)) {
    core_.connections.insert(this);
    core_.touch(*this);
  }

  ~EventSession() override {
    core_.connections.erase(this);
    core_.listeners.erase(this);
  }

  void close() override { beast::get_lowest_layer(socket_).close(); }

  void start() {
    // The WebSocket's own timeouts (pings to an idle client) replace the stream's.
    beast::get_lowest_layer(socket_).expires_never();
    socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    socket_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set("Server", "velmora"); }));
    socket_.read_message_max(kLargestMessage);
    socket_.auto_fragment(false);
    socket_.async_accept(request_, [self = shared_from_this()](beast::error_code ec) {
      self->core_.touch(*self);
      if (ec) return;
      self->request_ = HttpRequest();
      self->core_.listeners.insert(self.get());
      self->send(std::make_shared<const std::string>(self->core_.reload.hello()));
      self->read();
    });
  }

  void send(std::shared_ptr<const std::string> message) {
    if (waiting_.size() >= kMostWaiting) {
      drop();
      return;
    }
    waiting_.push_back(std::move(message));
    if (waiting_.size() == 1) writeNext();
  }

 private:
  void read() {
    socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) {
        self->drop();
        return;
      }
      self->buffer_.clear();
      self->read();
    });
  }

  void writeNext() {
    socket_.text(true);
    socket_.async_write(boost::asio::buffer(*waiting_.front()),
                        [self = shared_from_this()](beast::error_code ec, size_t) {
                          self->core_.touch(*self);
                          if (ec) {
                            self->drop();
                            return;
                          }
                          self->waiting_.pop_front();
                          if (!self->waiting_.empty()) self->writeNext();
                        });
  }

  void drop() {
    core_.listeners.erase(this);
    close();
  }

  ServerCore& core_;
  websocket::stream<beast::tcp_stream> socket_;
  HttpRequest request_;  // the upgrade request, until the handshake is done
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> waiting_;
};

void startEventSession(ServerCore& core, beast::tcp_stream stream, HttpRequest request) {
  std::make_shared<EventSession>(core, std::move(stream), std::move(request))->start();
}

void sendToListeners(ServerCore& core, const std::string& message) {
  auto shared = std::make_shared<const std::string>(message);
  std::vector<EventSession*> listeners(core.listeners.begin(), core.listeners.end());
  for (EventSession* listener : listeners) listener->send(shared);
}
