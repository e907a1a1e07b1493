// Which requests the preview server answers. A page of another site can make a browser send
// requests here under a name its owner controls (DNS rebinding) or from its own origin; so the
// Host, and the Origin when one is sent, must name this machine or the address listened on,
// with the port listened on.
#ifndef VELMORA_SERVE_HOST_CHECK_H_
#define VELMORA_SERVE_HOST_CHECK_H_

#include <cstdint>
#include <string>

/// The address the server listens on, as listen_address.h gives it, and its actual port.
struct ServedAddress {
  std::string host;
  uint16_t port = 0;
};

/// True when the Host header `host` is "localhost", "127.0.0.1", "[::1]" or the served address,
/// with the served port (no port means 80). When the server listens on every address (0.0.0.0
/// or ::), any IP address is taken as well: an address cannot be rebound, only a name can.
bool isAllowedHost(const std::string& host, const ServedAddress& served);

/// True when the Origin header `origin` is "http://" followed by a host that isAllowedHost takes.
bool isAllowedOrigin(const std::string& origin, const ServedAddress& served);

#endif  // VELMORA_SERVE_HOST_CHECK_H_
