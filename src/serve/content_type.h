// The media type the preview server sends for a file, found from its name's extension.
#ifndef VELMORA_SERVE_CONTENT_TYPE_H_
#define VELMORA_SERVE_CONTENT_TYPE_H_

#include <string>

/// The Content-Type for the file `name` ("application/octet-stream" for an unknown extension).
/// HTML is sent without a character set, so that the page's own <meta charset> decides, as it
/// does when the file is opened from disk; the other text types are UTF-8.
const char* contentTypeFor(const std::string& name);

/// True when `name` is an HTML page (.html or .htm, in any letter case): the files that get
/// the live-reload script.
bool isHtmlName(const std::string& name);

#endif  // VELMORA_SERVE_CONTENT_TYPE_H_
