/*
 * Turns the argument of a list tag into a ListRequest, and a request into the key of its set. The
 * text is cut at blanks: the first word is the pattern, and each later one is matched against the
 * options that take a value, then against the bare flags. The request is reset at the start and
 * filled word by word, so after a failure it still holds what came before the bad word.
 */
#include "lists/list_request.h"

#include <vector>

namespace {

// A count: decimal digits, not 0, at most a billion.
bool readCount(const std::string& text, size_t* count) {
  // The length is checked before the arithmetic: ten digits can write a billion and cannot
  // overflow a 64-bit size_t. Leading zeros use up digits too.
  if (text.empty() || text.size() > 10) return false;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  if (value == 0 || value > 1000000000) return false;
  *count = value;
  return true;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

}  // namespace

bool isListName(const std::string& name) {
  // sizeof counts the closing NUL, hence the - 1. A name shorter than the prefix compares unequal.
  return name.compare(0, sizeof kListNamePrefix - 1, kListNamePrefix) == 0;
}

bool parseListRequest(const std::string& argument, ListRequest* spec, std::string* error) {
  *spec = ListRequest();
  std::vector<std::string> parts = words(argument);
  if (parts.empty()) {
    *error = "a list needs the pattern of its pages' output paths";
    return false;
  }
  spec->pattern = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& word = parts[i];
    std::string::size_type equals = word.find('=');
    std::string name = word.substr(0, equals);
    std::string value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
    bool hasValue = equals != std::string::npos;
    std::string* named = nullptr;
    if (name == "sort") named = &spec->sortKey;
    if (name == "by") named = &spec->by;
    if (name == "if") named = &spec->ifName;
    if (name == "unless") named = &spec->unlessName;
    if (named) {
      // Both "sort" and "sort=" end here, as each leaves the value empty.
      if (value.empty()) {
        *error = "list option '" + name + "=' needs a meta-tag name";
        return false;
      }
      if (isListName(value)) {
        *error = "list option '" + word +
                 "' names a value that lists give: a list that lists itself by a value that "
                 "comes from the list is a cycle";
        return false;
      }
      *named = value;
      continue;
    }
    if (name == "first" || name == "per") {
      // A bare "first" or "per" has an empty value, which readCount refuses. When an option is
      // repeated, the last one holds.
      if (!readCount(value, name == "first" ? &spec->first : &spec->per)) {
        *error = "list option '" + word + "' needs a number of pages";
        return false;
      }
      continue;
    }
    // A flag written with a value, such as "reverse=1", fails as an unknown option.
    bool flag = !hasValue;
    if (flag && name == "reverse") {
      spec->reverse = true;
    } else if (flag && name == "previous") {
      // Previous and next share one field, so the later word wins.
      spec->near = ListRequest::Near::Previous;
    } else if (flag && name == "next") {
      spec->near = ListRequest::Near::Next;
    } else if (flag && name == "translations") {
      spec->translations = true;
    } else if (flag && name == "others") {
      spec->others = true;
    } else {
      *error = "unknown list option '" + word + "'";
      return false;
    }
  }
  return true;
}

std::string setKey(const ListRequest& spec) {
  std::string key;
  for (const std::string* field : {&spec.pattern, &spec.ifName, &spec.unlessName, &spec.sortKey}) {
    key += *field;
    // The NUL keeps neighbouring fields apart: "ab" then "c" must not give the key of "a" then
    // "bc". The options first, per, by and near are left out because they choose from a set and do
    // not change it.
    key += '\0';
  }
  key += spec.reverse ? 'r' : 'f';
  return key;
}
