// Where the preview server listens: the "[[ADDR:]PORT]" text a user gives, read into an IP
// address and a port, and whether that address keeps the server to this machine.
#ifndef VELMORA_SERVE_LISTEN_ADDRESS_H_
#define VELMORA_SERVE_LISTEN_ADDRESS_H_

#include <cstdint>
#include <string>

/// The port the preview server takes when none is given.
constexpr uint16_t kDefaultServePort = 8390;

struct ListenAddress {
  std::string host = "127.0.0.1";     ///< an IPv4 or IPv6 address, IPv6 without brackets
  uint16_t port = kDefaultServePort;  ///< 0: the system picks a free port
};

/// Reads "", "PORT", "ADDR:PORT" or "[IPV6]:PORT" into `address` ("localhost" stands for
/// 127.0.0.1); the parts not given keep their defaults. False, with the reason in `err`, for
/// text that is none of these.
bool parseListenAddress(const std::string& text, ListenAddress* address, std::string* err);

/// True when `host` (an address as parseListenAddress gives it) is one of this machine's
/// loopback addresses (127.0.0.0/8, ::1), which no other machine can reach.
bool isLoopbackHost(const std::string& host);

/// The host as a URL names it: IPv6 addresses in brackets.
std::string hostInUrl(const std::string& host);

/// The warning to print before listening on `address`: empty for a loopback address.
std::string exposureWarning(const ListenAddress& address);

#endif  // VELMORA_SERVE_LISTEN_ADDRESS_H_
