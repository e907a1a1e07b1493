// The files the preview server serves: the served folder, resolved once, and the file that a
// request path names in it, with its links resolved and checked to stay inside the folder and
// out of hidden names, by the file's real name (an alias, such as a short 8.3 name on Windows,
// does not hide what it names). A folder stands for its index.html and is never listed. Also
// the path at which a made page is served, for the pages that show it.
#ifndef VELMORA_SERVE_SITE_FILES_H_
#define VELMORA_SERVE_SITE_FILES_H_

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "serve/request_path.h"

struct ServedFolder {
  FileSystem* fileSystem = nullptr;  ///< what its files are read through
  std::string path;                  ///< as given
  std::string resolved;              ///< as realPath gives it
};

/// Resolves the folder at `path` into `folder`; false, with the reason in `err`, when it is
/// not an existing folder.
bool openServedFolder(FileSystem& fileSystem, const std::string& path, ServedFolder* folder,
                      std::string* err);

/// What a request path comes to.
enum class FileLookup {
  Found,     ///< a regular file inside the folder
  AddSlash,  ///< a folder asked for without its final slash: the client is sent there
  NotFound,  ///< nothing, something outside the folder, or no file (a device, a bare folder)
};

struct ServedFile {
  std::string path;  ///< its resolved name, to open
  std::string name;  ///< its path in the served folder, '/' between names
  int64_t size = 0;
};

/// Looks up the file `request` names in `folder`.
FileLookup findServedFile(const ServedFolder& folder, const RequestPath& request, ServedFile* file);

/// The path below `folder` at which the server serves the file `output` (a path from the folder
/// as given, or a rooted one), '/' between names and "." and ".." resolved, into `path`; false
/// when it lies outside the folder.
bool servedPathOf(const ServedFolder& folder, const std::string& output, std::string* path);

#endif  // VELMORA_SERVE_SITE_FILES_H_
