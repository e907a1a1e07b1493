// The page's dependency file in the make syntax that make and ninja read: the output as the
// target, every input of the page as a prerequisite, and an empty rule for each input.
#ifndef VELMORA_PAGE_DEP_FILE_H_
#define VELMORA_PAGE_DEP_FILE_H_

#include <string>
#include <vector>

#include "page/output_file.h"
#include "page/page.h"
#include "page/settings.h"
#include "page/shared_inputs.h"
#include "template/page_sources.h"

/// A path escaped for a make rule: blanks, '#' and '$', and backslashes in front of them.
std::string escapeForMake(const std::string& path);

/// Writes the dependency file of the page of `settings`, made from `sources` (walked whole),
/// into `output`, written out but not yet in place (commitDepFile puts it there); paths are
/// named from the folder velmora was started in (`shared`). `extra` names further files the
/// page depends on (those of the pages its lists show). Throws "can not write dependency file".
void prepareDepFile(const Settings& settings, const PageSources& sources, SharedInputs& shared,
                    OutputFile& output, PageWritten* written,
                    const std::vector<std::string>* extra = nullptr);

/// Puts a dependency file that prepareDepFile wrote in place; throws "can not write dependency
/// file".
void commitDepFile(OutputFile& output);

/// Puts the page, written out into `page`, and its dependency file (when it has one) in place:
/// both are written out before either is put in place, so that a page whose dependency file
/// cannot be written keeps its older page. `cannotWrite` begins the page's error. `written`
/// gets what was written.
void commitPageAndDepFile(const Settings& settings, const PageSources& sources,
                          SharedInputs& shared, OutputFile& page, const char* cannotWrite,
                          PageWritten* written, const std::vector<std::string>* extra = nullptr);

/// Writes the dependency file in one step; `written` gets what was written.
void writeDepFile(const Settings& settings, const PageSources& sources, SharedInputs& shared,
                  PageWritten* written, const std::vector<std::string>* extra = nullptr);

#endif  // VELMORA_PAGE_DEP_FILE_H_
