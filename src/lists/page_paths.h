// Pages' output paths as lists name them: in one form whatever the command line wrote
// ("./posts\a.html" is "posts/a.html"), the link from one page to another relative to the first
// one's folder, and the way up from a page to the folder velmora works in.
#ifndef VELMORA_LISTS_PAGE_PATHS_H_
#define VELMORA_LISTS_PAGE_PATHS_H_

#include <string>

/// `path` with '/' between its names, without "." names, each ".." taking the name before it
/// away, and no separator doubled or at its end. False when it is absolute or leads above the
/// folder it is taken from ("../x.html"); `normal` then holds it with slashes, as it is.
bool normalPagePath(const std::string& path, std::string* normal);

/// The link from the page `from` to the page `to` (both normal paths): "../" for each folder of
/// `from` that `to` does not share, then the rest of `to`, with each byte that a URL's path
/// cannot hold as it is written "%XX" (a blank as "%20", '#', '?', '%', '"', '<', '>', '\',
/// control bytes; bytes beyond ASCII are kept, as a browser reads them).
std::string pageLink(const std::string& from, const std::string& to);

/// The way up from the page at the normal path `page` to the root: "../" for each folder.
std::string rootPath(const std::string& page);

/// `text` with the bytes that a URL's path cannot hold as they are written "%XX"; with
/// `everyNonAscii` every byte beyond ASCII as well (for an address in XML, which must be ASCII).
std::string escapedUrlPath(const std::string& text, bool everyNonAscii);

/// False when no page whose output is written `output` (a batch line's -o, wildcards and all)
/// can be in the set `pattern`: both name a folder of their own without a wildcard, and not the
/// same one. True when one may be (also whenever a wildcard leaves the folder open).
bool mayHoldPagesOf(const std::string& pattern, const std::string& output);

/// The folder part of a normal path, with its final '/' ("" at the root), and its last name.
std::string folderPart(const std::string& path);
std::string namePart(const std::string& path);

#endif  // VELMORA_LISTS_PAGE_PATHS_H_
