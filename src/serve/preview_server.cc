// The preview server's life: it listens, accepts connections on its own thread and hands each to
// an HTTP session, passes the caller's rounds to the live-reload clients, and stops by closing
// what is open, after which its thread has nothing left to do and ends.
#include "serve/preview_server.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "serve/server_core.h"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Open connections, live-reload clients included: what bounds the server's memory and its
// descriptors however many clients come. A new connection beyond them pushes out the one that
// has been quiet the longest (an idle keep-alive connection, as a rule), so that clients that
// hold connections open and send nothing cannot lock the others out.
const size_t kMostConnections = 512;

// An id that tells one run of the server from the next, for the clients to see a restart.
std::string newServerId() {
  std::random_device device;
  std::mt19937_64 generator(
      (static_cast<uint64_t>(device()) << 32) ^ device() ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  uint64_t bits = generator();
  for (int i = 0; i < 16; ++i, bits >>= 4) id += kHex[bits & 15];
  return id;
}

}  // namespace

struct PreviewServer::Impl {
  Impl() : core(newServerId()), acceptor(core.io), retry(core.io) {}

  void acceptNext() {
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
      if (!acceptor.is_open()) return;
      if (ec) {
        // Out of descriptors or the like: wait a little rather than spin.
        retry.expires_after(std::chrono::milliseconds(50));
        retry.async_wait([this](boost::system::error_code waited) {
          if (!waited) acceptNext();
        });
        return;
      }
      makeRoom();
      startHttpSession(core, std::move(socket));
      acceptNext();
    });
  }

  // Closes the connection quiet the longest when as many are open as the server keeps.
  void makeRoom() {
    if (core.connections.size() < kMostConnections) return;
    size_t open = 0;
    Connection* quietest = nullptr;
    for (Connection* connection : core.connections) {
      if (connection->closing) continue;
      ++open;
      if (!quietest || connection->lastActive < quietest->lastActive) quietest = connection;
    }
    if (open < kMostConnections || !quietest) return;
    quietest->closing = true;
    quietest->close();
  }

  // On the server's thread: ends everything, so that the thread's run returns.
  void closeAll() {
    boost::system::error_code ec;
    acceptor.close(ec);
    retry.cancel();
    std::vector<Connection*> open(core.connections.begin(), core.connections.end());
    for (Connection* connection : open) connection->close();
  }

  ServerCore core;
  tcp::acceptor acceptor;
  asio::steady_timer retry;
  ListenAddress address;
  std::thread thread;
  std::mutex stopping;
  bool stopped = false;
};

std::unique_ptr<PreviewServer> PreviewServer::start(FileSystem& fileSystem,
                                                    const std::string& folder,
                                                    const ListenAddress& address,
                                                    std::string* err) {
  std::unique_ptr<Impl> impl(new Impl());
  if (!openServedFolder(fileSystem, folder, &impl->core.folder, err)) return nullptr;
  const std::string shown = hostInUrl(address.host) + ":" + std::to_string(address.port);
  boost::system::error_code ec;
  asio::ip::address ip = asio::ip::make_address(address.host, ec);
  if (ec) {
    *err = "cannot listen on " + shown + ": not an IP address";
    return nullptr;
  }
  tcp::endpoint endpoint(ip, address.port);
  tcp::acceptor& acceptor = impl->acceptor;
  acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
  // A port that a stopped server left in TIME_WAIT can be taken again at once. (On Windows
  // the same option would let two servers share a port.)
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *err = "cannot listen on " + shown + ": " + ec.message();
    return nullptr;
  }
  impl->address = address;
  impl->address.host = ip.to_string();
  impl->address.port = acceptor.local_endpoint(ec).port();
  impl->core.served = ServedAddress{impl->address.host, impl->address.port};
  impl->acceptNext();
  Impl* running = impl.get();
  impl->thread = std::thread([running] { running->core.io.run(); });
  return std::unique_ptr<PreviewServer>(new PreviewServer(std::move(impl)));
}

PreviewServer::PreviewServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PreviewServer::~PreviewServer() { stop(); }

const ListenAddress& PreviewServer::address() const { return impl_->address; }

std::string PreviewServer::url() const {
  return "http://" + hostInUrl(impl_->address.host) + ":" + std::to_string(impl_->address.port) +
         "/";
}

void PreviewServer::announce(const ReloadRound& round) {
  Impl* impl = impl_.get();
  // The pages as the server serves them (and so as their tabs know them); the folder is the
  // same from the server's start on, so that this thread may read it.
  ReloadRound served;
  std::string path;
  for (const std::string& output : round.changed) {
    if (servedPathOf(impl->core.folder, output, &path)) served.changed.push_back(path);
  }
  for (const PageFailure& failure : round.failed) {
    if (failure.page.empty() || !servedPathOf(impl->core.folder, failure.page, &path)) {
      path.clear();
    }
    served.failed.push_back(PageFailure{path, failure.lines});
  }
  asio::post(impl->core.io,
             [impl, served] { sendToListeners(impl->core, impl->core.reload.apply(served)); });
}

void PreviewServer::stop() {
  std::lock_guard<std::mutex> lock(impl_->stopping);
  if (impl_->stopped) return;
  impl_->stopped = true;
  Impl* impl = impl_.get();
  asio::post(impl->core.io, [impl] { impl->closeAll(); });
  if (impl->thread.joinable()) impl->thread.join();
}
