// The content files of a page: content label to file path, as the command line gives them.
#ifndef VELMORA_TEMPLATE_CONTENT_FILES_H_
#define VELMORA_TEMPLATE_CONTENT_FILES_H_

#include <map>
#include <string>

/// Content label to content-file path; keys in unsigned byte order.
using ContentFileMap = std::map<std::string, std::string>;

#endif  // VELMORA_TEMPLATE_CONTENT_FILES_H_
