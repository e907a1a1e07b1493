/*
 * Tracks which pages are failing and writes that state as JSON for the browser script. apply
 * changes the state and reports it, while hello only reports it; both list the failures through
 * failuresJson. Paths pass through clientPath first, so that one page has one key. Nothing here
 * locks: PreviewServer::announce posts apply to the server's thread, and hello belongs there too.
 */
#include "serve/reload_state.h"

#include <utility>

namespace {

// The length of the UTF-8 sequence at `at` in `text`, or 0 when the bytes there are not one
// (overlong forms, surrogates and values past U+10FFFF included).
size_t utf8Length(const std::string& text, size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned long value;
  // 0xc0 and 0xc1 could only begin overlong forms, so two-byte values need no later range check.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3fu);
  }
  // The bytes e0 80 af decode to 0x2f, below 0x800, and are refused as overlong.
  if ((length == 3 && (value < 0x800 || (value >= 0xd800 && value <= 0xdfff))) ||
      (length == 4 && (value < 0x10000 || value > 0x10ffff))) {
    return 0;
  }
  return length;
}

std::string jsonArray(const std::vector<std::string>& items) {
  std::string json = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) json += ',';
    json += jsonString(items[i]);
  }
  return json + "]";
}

}  // namespace

std::string jsonString(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (size_t at = 0; at < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    size_t length = utf8Length(text, at);
    if (length == 0) {
      json += "\xef\xbf\xbd";
      // Steps over one byte only, so a valid character right after a bad byte survives.
      ++at;
      continue;
    }
    if (length > 1) {
      json.append(text, at, length);
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\t') {
      json += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      json += "\\u00";
      json += kHex[c >> 4];
      json += kHex[c & 15];
    } else {
      json += static_cast<char>(c);
    }
    at += length;
  }
  return json + "\"";
}

std::string clientPath(const std::string& path) {
  std::string name = path;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  // Loops because removing one prefix can uncover another: ".//a.css" becomes "/a.css", then
  // "a.css".
  while (true) {
    if (name.compare(0, 2, "./") == 0) {
      name.erase(0, 2);
    } else if (!name.empty() && name[0] == '/') {
      name.erase(0, 1);
    } else {
      break;
    }
  }
  return name;
}

std::string ReloadState::apply(const ReloadRound& round) {
  ++round_;
  failures_.erase("");
  std::vector<std::string> changed;
  for (const std::string& path : round.changed) {
    changed.push_back(clientPath(path));
    failures_.erase(changed.back());
  }
  // Runs after the erasing above, so a page listed as both changed and failed ends up failed.
  for (const PageFailure& failure : round.failed) {
    failures_[failure.page.empty() ? std::string() : clientPath(failure.page)] =
        Failure{round_, failure.lines};
  }
  return "{\"type\":\"round\",\"round\":" + std::to_string(round_) +
         ",\"changed\":" + jsonArray(changed) + ",\"failed\":" + failuresJson() + "}";
}

std::string ReloadState::hello() const {
  return "{\"type\":\"hello\",\"server\":" + jsonString(serverId_) +
         ",\"round\":" + std::to_string(round_) + ",\"failed\":" + failuresJson() + "}";
}

std::string ReloadState::failuresJson() const {
  std::string json = "[";
  // The map's order puts "" first, and the script takes the first entry that fits, so a failure of
  // no one page is shown before the page's own.
  for (const auto& failure : failures_) {
    if (json.size() > 1) json += ',';
    json += "{\"page\":" + jsonString(failure.first) +
            ",\"round\":" + std::to_string(failure.second.round) +
            ",\"lines\":" + jsonArray(failure.second.lines) + "}";
  }
  return json + "]";
}
