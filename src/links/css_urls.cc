#include "links/css_urls.h"

#include <cstdint>

#include "html/char_refs.h"

namespace {

const size_t npos = std::string::npos;

bool isNewline(char c) { return c == '\n' || c == '\r' || c == '\f'; }

bool isWhitespace(char c) { return c == ' ' || c == '\t' || isNewline(c); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool isNameByte(char c) { return isNameStart(c) || isDigit(c) || c == '-'; }

bool equalsLowerCase(const std::string& name, const char* lower) {
  size_t i = 0;
  for (; lower[i]; ++i) {
    if (i == name.size()) return false;
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return i == name.size();
}

// One pass over a style sheet, token by token, keeping only what leads to an address.
class CssScan {
 public:
  CssScan(const char* css, size_t size, std::vector<CssUrl>* urls)
      : s_(css), n_(size), urls_(urls) {}

  void run() {
    while (p_ < n_) {
      char c = s_[p_];
      if (c == '/' && p_ + 1 < n_ && s_[p_ + 1] == '*') {
        skipComment();
      } else if (isWhitespace(c)) {
        ++p_;
      } else if (c == '"' || c == '\'') {
        size_t start = p_ + 1;
        std::string value;
        bool whole = consumeString(&value);
        if (whole && ((importPending_ && depth_ == 0) || depth_ == imageSetDepth_)) {
          add(start, value);
        }
        importPending_ = false;
      } else if (c == '@' && startsName(p_ + 1)) {
        ++p_;
        std::string name = consumeName();
        importPending_ = equalsLowerCase(name, "import");
        inNamespace_ = equalsLowerCase(name, "namespace");
      } else if (startsNumber(p_)) {
        consumeNumber();
        importPending_ = false;
      } else if (startsName(p_)) {
        std::string name = consumeName();
        if (p_ < n_ && s_[p_] == '(') {
          ++p_;
          ++depth_;
          if (equalsLowerCase(name, "url")) {
            consumeUrl();
          } else if (equalsLowerCase(name, "image-set") ||
                     equalsLowerCase(name, "-webkit-image-set")) {
            imageSetDepth_ = depth_;
          }
        }
        importPending_ = false;
      } else {
        if (c == '(') {
          ++depth_;
        } else if (c == ')') {
          if (depth_ == imageSetDepth_) imageSetDepth_ = npos;
          if (depth_ > 0) --depth_;
        } else if (c == ';' || c == '{' || c == '}') {
          inNamespace_ = false;
        } else if (c == '#') {
          // A hash token ("#url(" is one, and no function): its name goes with it.
          ++p_;
          while (p_ < n_ && (isNameByte(s_[p_]) || validEscape(p_))) consumeNameUnit(nullptr);
          importPending_ = false;
          continue;
        }
        importPending_ = false;
        ++p_;
      }
    }
  }

 private:
  void add(size_t offset, const std::string& value) {
    if (inNamespace_ || value.empty()) return;
    urls_->push_back(CssUrl{offset, value});
  }

  void skipComment() {
    size_t p = p_ + 2;
    while (p + 1 < n_ && !(s_[p] == '*' && s_[p + 1] == '/')) ++p;
    p_ = p + 1 < n_ ? p + 2 : n_;
  }

  // A backslash at `at` that begins an escape (one not followed by a line end).
  bool validEscape(size_t at) const {
    return at + 1 < n_ && s_[at] == '\\' && !isNewline(s_[at + 1]);
  }

  bool startsName(size_t at) const {
    if (at >= n_) return false;
    if (s_[at] == '-') {
      return at + 1 < n_ && (isNameStart(s_[at + 1]) || s_[at + 1] == '-' || validEscape(at + 1));
    }
    return isNameStart(s_[at]) || validEscape(at);
  }

  bool startsNumber(size_t at) const {
    char c = s_[at];
    if (isDigit(c)) return true;
    if (c == '.') return at + 1 < n_ && isDigit(s_[at + 1]);
    if (c == '+' || c == '-') {
      if (at + 1 < n_ && isDigit(s_[at + 1])) return true;
      return at + 2 < n_ && s_[at + 1] == '.' && isDigit(s_[at + 2]);
    }
    return false;
  }

  // A number with its unit ("1url" is a length, no function) or its '%'.
  void consumeNumber() {
    if (s_[p_] == '+' || s_[p_] == '-') ++p_;
    while (p_ < n_ && isDigit(s_[p_])) ++p_;
    if (p_ + 1 < n_ && s_[p_] == '.' && isDigit(s_[p_ + 1])) {
      ++p_;
      while (p_ < n_ && isDigit(s_[p_])) ++p_;
    }
    if (p_ < n_ && (s_[p_] == 'e' || s_[p_] == 'E')) {
      size_t q = p_ + 1;
      if (q < n_ && (s_[q] == '+' || s_[q] == '-')) ++q;
      if (q < n_ && isDigit(s_[q])) {
        p_ = q;
        while (p_ < n_ && isDigit(s_[p_])) ++p_;
      }
    }
    if (startsName(p_)) {
      consumeName();
    } else if (p_ < n_ && s_[p_] == '%') {
      ++p_;
    }
  }

  // The escape whose backslash is at p_, decoded into `out` (when given).
  void consumeEscape(std::string* out) {
    ++p_;
    if (p_ == n_) {
      if (out) appendUtf8(0xfffd, out);
      return;
    }
    if (hexDigitValue(s_[p_]) >= 0) {
      uint32_t code = 0;
      for (int digits = 0; digits < 6 && p_ < n_ && hexDigitValue(s_[p_]) >= 0; ++digits, ++p_) {
        code = code * 16 + static_cast<uint32_t>(hexDigitValue(s_[p_]));
      }
      if (p_ + 1 < n_ && s_[p_] == '\r' && s_[p_ + 1] == '\n') {
        p_ += 2;
      } else if (p_ < n_ && isWhitespace(s_[p_])) {
        ++p_;
      }
      if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) code = 0xfffd;
      if (out) appendUtf8(code, out);
      return;
    }
    if (out) out->push_back(s_[p_]);
    ++p_;
  }

  void consumeNameUnit(std::string* out) {
    if (s_[p_] == '\\') {
      consumeEscape(out);
    } else {
      if (out) out->push_back(s_[p_]);
      ++p_;
    }
  }

  std::string consumeName() {
    std::string name;
    while (p_ < n_ && (isNameByte(s_[p_]) || validEscape(p_))) consumeNameUnit(&name);
    return name;
  }

  // The string whose quote is at p_; false for one that a line end breaks off.
  bool consumeString(std::string* value) {
    char quote = s_[p_++];
    while (p_ < n_) {
      char c = s_[p_];
      if (c == quote) {
        ++p_;
        return true;
      }
      if (isNewline(c)) return false;  // the line end begins the next token
      if (c == '\\') {
        if (p_ + 1 == n_) {
          ++p_;
        } else if (isNewline(s_[p_ + 1])) {
          p_ += s_[p_ + 1] == '\r' && p_ + 2 < n_ && s_[p_ + 2] == '\n' ? 3 : 2;
        } else {
          consumeEscape(value);
        }
        continue;
      }
      value->push_back(c);
      ++p_;
    }
    return true;  // a string the style sheet ends inside is whole
  }

  // After "url(": a quoted address (its ')' is read as any other), or an unquoted one up to
  // its ')'. A quote, a '(' or a control byte in an unquoted one makes it no address.
  void consumeUrl() {
    while (p_ < n_ && isWhitespace(s_[p_])) ++p_;
    if (p_ < n_ && (s_[p_] == '"' || s_[p_] == '\'')) {
      size_t start = p_ + 1;
      std::string value;
      if (consumeString(&value)) add(start, value);
      return;
    }
    --depth_;  // an unquoted address is one token, its ')' included
    size_t start = p_;
    std::string value;
    while (p_ < n_) {
      char c = s_[p_];
      if (c == ')') {
        ++p_;
        add(start, value);
        return;
      }
      if (isWhitespace(c)) {
        while (p_ < n_ && isWhitespace(s_[p_])) ++p_;
        if (p_ == n_ || s_[p_] == ')') continue;
        break;
      }
      unsigned char byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\'' || c == '(' || byte < 0x09 || byte == 0x0b ||
          (byte >= 0x0e && byte < 0x20) || byte == 0x7f) {
        break;
      }
      if (c == '\\') {
        if (!validEscape(p_)) break;
        consumeEscape(&value);
        continue;
      }
      value.push_back(c);
      ++p_;
    }
    if (p_ == n_) {
      add(start, value);  // a style sheet that ends inside url( still names it
      return;
    }
    // A bad address: passed over up to its ')'.
    while (p_ < n_ && s_[p_] != ')') {
      if (validEscape(p_)) {
        consumeEscape(nullptr);
      } else {
        ++p_;
      }
    }
    if (p_ < n_) ++p_;
  }

  const char* s_;
  size_t n_;
  std::vector<CssUrl>* urls_;
  size_t p_ = 0;
  size_t depth_ = 0;
  size_t imageSetDepth_ = npos;
  bool importPending_ = false;
  bool inNamespace_ = false;
};

}  // namespace

void findCssUrls(const char* css, size_t size, std::vector<CssUrl>* urls) {
  CssScan(css, size, urls).run();
}
