// What the preview server's connections share on the server's one thread: the served folder and
// address, the live-reload state, the open connections (which a stop ends) and the live-reload
// clients (which a round reaches). The one header of the server with Boost types; only the
// server's own files include it.
#ifndef VELMORA_SERVE_SERVER_CORE_H_
#define VELMORA_SERVE_SERVER_CORE_H_

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "serve/host_check.h"
#include "serve/reload_state.h"
#include "serve/site_files.h"

/// An open connection, which a stop ends, and which a new one may push out when the server has
/// as many as it keeps open.
class Connection {
 public:
  virtual ~Connection() = default;
  /// Ends the connection: its pending operations complete with an error.
  virtual void close() = 0;

  uint64_t lastActive = 0;  ///< the server's count of finished reads and writes at its last one
  bool closing = false;     ///< close() was called for a new connection: it no longer counts
};

class EventSession;

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

struct ServerCore {
  explicit ServerCore(std::string serverId) : reload(std::move(serverId)) {}

  ServedFolder folder;
  ServedAddress served;
  ReloadState reload;
  std::unordered_set<Connection*> connections;  ///< every open connection
  std::unordered_set<EventSession*> listeners;  ///< the live-reload clients
  uint64_t activity = 0;                        ///< reads and writes finished so far
  /// Notes that `connection` just finished a read or a write.
  void touch(Connection& connection) { connection.lastActive = ++activity; }
  // Last, so that it goes first: the handlers it still holds end sessions, which leave the
  // sets above.
  boost::asio::io_context io{1};
};

/// Serves HTTP on the accepted `socket` until the client ends it, goes idle or stops sending.
void startHttpSession(ServerCore& core, boost::asio::ip::tcp::socket socket);

/// Takes over a connection whose request `request` asks for the live-reload events, and keeps
/// it as one of the listeners until it ends.
void startEventSession(ServerCore& core, boost::beast::tcp_stream stream, HttpRequest request);

/// Sends `message` to every listener; one that cannot keep up is dropped (it connects again).
void sendToListeners(ServerCore& core, const std::string& message);

#endif  // VELMORA_SERVE_SERVER_CORE_H_
