// Every file a page is made from, in the order the up-to-date check compares them: the menu
// files, the content files (the template among them), then the files the template and the
// content files include, depth first, each once.
#ifndef VELMORA_DRIVER_PAGE_INPUTS_H_
#define VELMORA_DRIVER_PAGE_INPUTS_H_

#include <functional>
#include <string>

#include "driver/page.h"

/// One input as the walk meets it.
struct PageInput {
  const std::string& path;
  bool isInclude;
  const FileData* from;  ///< for an included file: the file whose tag names it
  const char* tag;       ///< that tag, in `from`
};

/// Gets one input; returns true to stop the walk.
using InputVisitor = std::function<bool(const PageInput& input)>;

/// Visits the page's inputs in order; returns true when the visitor stopped the walk. Reads the
/// template and content files (fatal when the template cannot be read, or on an include cycle).
bool walkPageInputs(Page& page, const InputVisitor& visit);

#endif  // VELMORA_DRIVER_PAGE_INPUTS_H_
