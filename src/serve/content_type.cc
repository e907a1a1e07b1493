/*
 * Reduces a file name to a lower-case extension and answers from that alone, without opening the
 * file. Both public functions use the same helper, so they agree on what counts as an extension.
 * One searches a fixed table, the other compares with two literals. The returned types are string
 * literals, so a caller may keep the pointer and must not free it.
 */
#include "serve/content_type.h"

namespace {

struct TypeOfExtension {
  const char* extension;
  const char* type;
};

const TypeOfExtension kTypes[] = {
    {"html", "text/html"},
    {"htm", "text/html"},
    {"xhtml", "application/xhtml+xml"},
    {"css", "text/css; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"txt", "text/plain; charset=utf-8"},
    {"md", "text/markdown; charset=utf-8"},
    {"csv", "text/csv; charset=utf-8"},
    {"xml", "application/xml"},
    {"rss", "application/rss+xml"},
    {"atom", "application/atom+xml"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"bmp", "image/bmp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"pdf", "application/pdf"},
    {"wasm", "application/wasm"},
    {"zip", "application/zip"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},
};

// The extension of `name` in lower case ("" when it has none).
std::string extensionOf(const std::string& name) {
  std::string::size_type dot = name.rfind('.');
  std::string::size_type slash = name.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: in "v1.2/readme" the dot is at 2 and the
  // slash at 4, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

}  // namespace

const char* contentTypeFor(const std::string& name) {
  std::string extension = extensionOf(name);
  for (const TypeOfExtension& entry : kTypes) {
    if (extension == entry.extension) return entry.type;
  }
  return "application/octet-stream";
}

bool isHtmlName(const std::string& name) {
  std::string extension = extensionOf(name);
  // "xhtml" is left out although the table has a type for it, so HttpSession sends such a file
  // without the script.
  return extension == "html" || extension == "htm";
}
