/*
 * Turns the user's listen text into a numeric address and port, and judges whether an address
 * stays on this machine. parseListenAddress splits the text, has parsePort and parseHost check the
 * halves, and fills the result once both hold. isLoopbackHost decides whether exposureWarning has
 * anything to say.
 */
#include "serve/listen_address.h"

#include <boost/asio/ip/address.hpp>

namespace {

// Reads a decimal port of 0 to 65535 (digits only).
bool parsePort(const std::string& text, uint16_t* port) {
  // Five digits at most keep the value to 99999, so it cannot overflow before the range check;
  // leading zeros count, so 00080 is 80 but 000080 is refused.
  if (text.empty() || text.size() > 5) return false;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// The address `text` names, normalised; false when it is not an IP address.
bool parseHost(const std::string& text, std::string* host) {
  if (text == "localhost") {
    *host = "127.0.0.1";
    return true;
  }
  boost::system::error_code ec;
  boost::asio::ip::address address = boost::asio::ip::make_address(text, ec);
  if (ec) return false;
  *host = address.to_string();
  return true;
}

}  // namespace

bool parseListenAddress(const std::string& text, ListenAddress* address, std::string* err) {
  const std::string what = "'" + text + "' is not [[ADDRESS:]PORT]";
  // Nothing given is a success that leaves the caller's defaults alone.
  if (text.empty()) return true;
  // The last colon splits host from port; ::1:8390 thus leaves ::1 as the host, whose own colons
  // get it refused below for want of brackets.
  std::string::size_type colon = text.rfind(':');
  bool bracketed = !text.empty() && text[0] == '[';
  if (colon == std::string::npos && !bracketed) {
    if (parsePort(text, &address->port)) return true;
    *err = what + ": the port is a number from 0 to 65535";
    return false;
  }
  std::string hostText, portText;
  if (bracketed) {
    std::string::size_type close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      *err = what + ": an IPv6 address is written [ADDRESS]:PORT";
      return false;
    }
    hostText = text.substr(1, close - 1);
    portText = text.substr(close + 2);
  } else {
    hostText = text.substr(0, colon);
    portText = text.substr(colon + 1);
    if (hostText.find(':') != std::string::npos) {
      *err = what + ": an IPv6 address is written [ADDRESS]:PORT";
      return false;
    }
  }
  uint16_t port = 0;
  if (!parsePort(portText, &port)) {
    *err = what + ": the port is a number from 0 to 65535";
    return false;
  }
  std::string host;
  if (!parseHost(hostText, &host) || (bracketed && host.find(':') == std::string::npos)) {
    *err = what + ": '" + hostText + "' is not an IP address (nor localhost)";
    return false;
  }
  address->host = host;
  address->port = port;
  return true;
}

bool isLoopbackHost(const std::string& host) {
  boost::system::error_code ec;
  boost::asio::ip::address address = boost::asio::ip::make_address(host, ec);
  // Text that is no address counts as reachable, so the warning is shown rather than withheld.
  if (ec) return false;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6())
        .is_loopback();
  }
  return address.is_loopback();
}

std::string hostInUrl(const std::string& host) {
  return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

std::string exposureWarning(const ListenAddress& address) {
  if (isLoopbackHost(address.host)) return std::string();
  return "warning: serving on " + hostInUrl(address.host) +
         ", which other machines can reach: anyone on the network can read the served folder "
         "(give a loopback address such as 127.0.0.1 to keep it to this machine)";
}
