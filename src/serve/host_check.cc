/*
 * Judges the Host and Origin of a request by comparing their text with the served address. An
 * origin loses its scheme and then goes through the host rule, so both headers meet one decision.
 * That rule splits the value into name and port, settles the port first and then tries the
 * accepted names. Letter case is removed at the start, because the later comparisons and the IPv6
 * check know only lower case.
 */
#include "serve/host_check.h"

#include "serve/listen_address.h"

namespace {

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool isDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// True for a dotted-quad IPv4 address.
bool isIpv4(const std::string& name) {
  int parts = 0;
  std::string::size_type start = 0;
  while (true) {
    std::string::size_type dot = name.find('.', start);
    std::string part =
        name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // The order matters: std::stoi throws on an empty part and on a number too large for int, and
    // the first two tests stop both.
    if (!isDigits(part) || part.size() > 3 || std::stoi(part) > 255) return false;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

// True for an IPv6 address in brackets ("[::1]").
bool isBracketedIpv6(const std::string& name) {
  if (name.size() < 4 || name.front() != '[' || name.back() != ']') return false;
  bool colon = false;
  for (std::string::size_type i = 1; i + 1 < name.size(); ++i) {
    char c = name[i];
    if (c == ':') colon = true;
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!hex && c != ':' && c != '.') return false;
  }
  return colon;
}

}  // namespace

bool isAllowedHost(const std::string& host, const ServedAddress& served) {
  std::string value = lowerCase(host);
  std::string name, port;
  std::string::size_type colon;
  if (!value.empty() && value[0] == '[') {
    std::string::size_type close = value.find(']');
    if (close == std::string::npos) return false;
    // The brackets stay in the name: "[::1]:8080" gives "[::1]", with the colon at 5.
    name = value.substr(0, close + 1);
    colon = close + 1 < value.size() ? close + 1 : std::string::npos;
    if (colon != std::string::npos && value[colon] != ':') return false;
  } else {
    // An IPv6 address without brackets is refused: "::1" splits into an empty name and the port
    // ":1", which is not all digits.
    colon = value.find(':');
    name = value.substr(0, colon);
  }
  if (colon == std::string::npos) {
    if (served.port != 80) return false;
  } else {
    port = value.substr(colon + 1);
    if (!isDigits(port) || port.size() > 5 || std::stoul(port) != served.port) return false;
  }
  if (name == "localhost" || name == "127.0.0.1" || name == "[::1]") return true;
  if (name == lowerCase(hostInUrl(served.host))) return true;
  bool everyAddress = served.host == "0.0.0.0" || served.host == "::";
  return everyAddress && (isIpv4(name) || isBracketedIpv6(name));
}

bool isAllowedOrigin(const std::string& origin, const ServedAddress& served) {
  const std::string scheme = "http://";
  if (lowerCase(origin.substr(0, scheme.size())) != scheme) return false;
  std::string host = origin.substr(scheme.size());
  if (host.empty() || host.find('/') != std::string::npos) return false;
  return isAllowedHost(host, served);
}
