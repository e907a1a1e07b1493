// The folder that a written file goes into, made with all its missing levels before the file
// is written: a page, a copied file and a dependency file alike.
#ifndef VELMORA_PAGE_OUTPUT_FOLDER_H_
#define VELMORA_PAGE_OUTPUT_FOLDER_H_

#include <string>
#include <vector>

#include "platform/file_system.h"

/// Makes the folder of the file `path` when it is missing; throws "can not make folder F for
/// <what> P" with the reason when it cannot be made. `what` names the file ("output file").
/// `made`, when given, gets the folders that were missing, outermost first, as prefixes of
/// `path`.
void makeFolderOf(FileSystem& fileSystem, const std::string& path, const char* what,
                  std::vector<std::string>* made = nullptr);

#endif  // VELMORA_PAGE_OUTPUT_FOLDER_H_
