// The path part of a request's target as the preview server reads it: decoded segments that
// each name one entry inside the served folder, never the folder above it, another drive or a
// hidden file.
#ifndef VELMORA_SERVE_REQUEST_PATH_H_
#define VELMORA_SERVE_REQUEST_PATH_H_

#include <string>
#include <vector>

struct RequestPath {
  std::vector<std::string> segments;  ///< percent-decoded, none empty, "." or ".."
  bool folder = false;                ///< the path ends with a slash ("/" included)
  std::string rawPath;                ///< the path as sent, without its query
  std::string query;                  ///< "?..." as sent, or empty
};

/// How a target was taken.
enum class PathVerdict {
  Ok,          ///< `path` names an entry inside the folder
  BadRequest,  ///< not an origin-form path, a bad escape, or a segment that could leave the folder
  NotFound,    ///< a name that is never served (hidden files, names Windows would change)
};

/// Reads the request target `target` ("/docs/a%20b.html?x=1") into `path`.
PathVerdict parseRequestTarget(const std::string& target, RequestPath* path);

/// True for a name that is never served: a hidden one (velmora's own files among them; the web's
/// ".well-known" excepted), or one that Windows would take for another (a final dot or space).
bool isHiddenName(const std::string& name);

/// The path of the entry, relative to the served folder, with '/' between segments; a folder
/// stands for its "index.html".
std::string servedName(const RequestPath& path);

#endif  // VELMORA_SERVE_REQUEST_PATH_H_
