// Fuzzes the preview server's reading of request targets: the input is one target, as a client
// may send it. Whatever the bytes, a path taken as Ok names entries inside the served folder
// only: every segment is one real name (not empty, "." or "..", no separator of either system,
// no drive or stream colon, no control byte), and none is a name that is never served.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "serve/request_path.h"

namespace {

void require(bool holds, const char* what, const std::string& target) {
  if (holds) return;
  fprintf(stderr, "request_path_fuzz: %s for the target \"%s\"\n", what, target.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string target(reinterpret_cast<const char*>(data), size);
  RequestPath path;
  PathVerdict verdict = parseRequestTarget(target, &path);
  if (verdict == PathVerdict::BadRequest) return 0;
  require(!target.empty() && target[0] == '/', "a path not from the root was taken", target);
  for (const std::string& segment : path.segments) {
    require(!segment.empty(), "an empty segment", target);
    require(segment != "." && segment != "..", "a dot segment", target);
    bool onlyDotsAndBlanks = true;
    for (char c : segment) {
      unsigned char byte = static_cast<unsigned char>(c);
      require(c != '/' && c != '\\', "a separator in a segment", target);
      require(c != ':', "a colon in a segment", target);
      require(byte >= 0x20 && byte != 0x7f, "a control byte in a segment", target);
      if (c != '.' && c != ' ') onlyDotsAndBlanks = false;
    }
    require(!onlyDotsAndBlanks, "a segment of dots and blanks", target);
    if (verdict == PathVerdict::Ok) require(!isHiddenName(segment), "a hidden name is Ok", target);
  }
  if (verdict == PathVerdict::Ok) {
    const std::string name = servedName(path);
    require(!name.empty() && name[0] != '/', "a served name from the root", target);
    require(name.find("//") == std::string::npos, "an empty name in the served name", target);
    for (const std::string& segment : path.segments) {
      require(segment[0] != '.' || segment == ".well-known", "a hidden segment is Ok", target);
    }
  }
  return 0;
}
