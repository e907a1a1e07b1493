// Where a link of a page leads: its address resolved as a browser resolves it against the
// page's own address (or its <base href>), then found in the output folder as the preview
// server finds a request's file (a folder stands for its index.html). What the folder holds is
// asked of a SiteEntries, so that the batch's pages and the files on disk can both answer.
#ifndef VELMORA_LINKS_RESOLVE_LINK_H_
#define VELMORA_LINKS_RESOLVE_LINK_H_

#include <string>
#include <vector>

/// What the output folder holds, as resolution asks it.
class SiteEntries {
 public:
  enum class Kind { None, File, Folder };
  virtual ~SiteEntries() = default;
  /// What `path` names: relative to the output folder, names joined by '/' (none empty, "."
  /// or "..").
  virtual Kind kind(const std::string& path) const = 0;
};

/// The address that the relative links of one page are resolved against.
struct LinkBase {
  std::vector<std::string> page;  ///< the page's path, name by name, as an address writes it
  std::vector<std::string> path;  ///< the base's path, the same way ("" last for a folder)
  bool external = false;          ///< a <base href> with a scheme or a host of its own
  std::string scheme;             ///< when external: its scheme in lower case ("" for a host)
  bool aboveRoot = false;         ///< a <base href> that leads above the output folder
};

/// The base of the page at `pagePath` (relative to the output folder, '/' or '\' between
/// names), given its <base href> value, when it has one, in `baseHref`.
LinkBase linkBase(const std::string& pagePath, const std::string* baseHref);

enum class LinkVerdict {
  External,  ///< a scheme or a host of its own ("https:", "mailto:", "//host"): never fetched
  SamePage,  ///< the page itself (a fragment, "", a query), with `path` the page
  Found,     ///< a file of the output folder, `path`
  Missing,   ///< no such file: `path` is the one looked for, `reason` says what is missing
  Broken,    ///< no file of the output folder can be meant (`reason` says why)
};

struct LinkTarget {
  LinkVerdict verdict = LinkVerdict::Broken;
  std::string scheme;        ///< External: in lower case, "" for "//host"
  std::string path;          ///< the file, relative to the output folder, '/' between names
  bool redirected = false;   ///< a folder named without its final slash, found as its index.html
  bool hasFragment = false;  ///< a '#' follows the address
  std::string fragment;      ///< what follows it, percent-encoded as the browser keeps it
  std::string reason;
};

/// Where the link `value` (as PageLink holds it) leads from a page whose base is `base`.
LinkTarget resolveLink(const std::string& value, const LinkBase& base, const SiteEntries& site);

/// What a fragment names on a page.
enum class FragmentMatch { Element, Top, Missing };

/// The fragment `fragment` (as LinkTarget holds it) on a page whose ids (sorted, as
/// PageLinks holds them) are `ids`: an id, as written or percent-decoded; else "" and "top" (in
/// any letter case) name the top of the page.
FragmentMatch findFragment(const std::string& fragment, const std::vector<std::string>& ids);

#endif  // VELMORA_LINKS_RESOLVE_LINK_H_
