// velmora_links_check: the links of the pages of an output folder, each with where it is
// written and where it leads, for people and for the browser check
// (tests/browser/links_check_test.js), which sets each beside what Chromium makes of it.
//
//     velmora_links_check [--json] FOLDER [PAGE...]
//
// PAGEs are relative to FOLDER (default: every .html and .htm file in it). A line a link:
// "PAGE:LINE:COLUMN: ATTRIBUTE 'VALUE' -> VERDICT TARGET", or with --json an object a line
// (and one a page for its base). The exit status is 1 when a link is missing or broken, or
// names a fragment its page lacks; 2 when a file cannot be read or the arguments are wrong.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "links/link_hints.h"
#include "links/page_links.h"
#include "links/resolve_link.h"
#include "links/site_entries.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "text/location.h"

namespace {

// The text of one page with its length. check() keeps it until its last link is printed, since
// each Place points into these bytes.
struct PageText {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
};

// The stat comes first because readWholeFile takes the file's kind and size from it. Any outcome
// but Read is a failure, and either step may be the one that fills `err`.
bool readPage(FileSystem& fileSystem, const std::string& path, PageText* page, std::string* err) {
  FileStatus status;
  if (!fileSystem.stat(path, &status, err)) return false;
  return fileSystem.readWholeFile(path, status.kind == FileKind::Regular,
                                  static_cast<size_t>(status.size), &page->bytes, &page->size,
                                  err) == ReadOutcome::Read;
}

// Every file under `folder`, relative to it, '/' between names; links to folders are not
// followed, so no folder is listed twice.
bool listFiles(const std::string& folder, const std::string& prefix,
               std::vector<std::string>* files, std::string* err) {
  std::vector<FolderEntry> entries;
  // One folder that cannot be listed ends the whole walk with false, and `files` may by then hold
  // the names found before it.
  if (listFolder(folder, &entries, err) != ListOutcome::Listed) return false;
  for (const FolderEntry& entry : entries) {
    std::string name = prefix + entry.name;
    if (entry.kind == FileKind::Directory && !entry.link) {
      // Two paths grow side by side: the one to open, joined with a backslash, and the name to
      // report, joined with '/'. From folder "out", the file a.html in "books" is opened under
      // "out\books" and listed as "books/a.html".
      if (!listFiles(folder + "\\" + entry.name, name + "/", files, err)) return false;
    } else if (entry.kind == FileKind::Regular) {
      files->push_back(name);
    }
  }
  return true;
}

// Decides both which files are checked by default and which targets have their fragments looked
// up. The match is by exact case, so "A.HTML" is no page here.
bool isPageName(const std::string& name) {
  auto endsWith = [&](const char* suffix) {
    std::string s(suffix);
    // The size test comes first, as the subtraction would wrap round for a name shorter than the
    // suffix.
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  return endsWith(".html") || endsWith(".htm");
}

// The text as a quoted JSON string. Bytes from 0x80 up pass unchanged, so the output is valid
// UTF-8 only where the text is.
std::string json(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because where char is signed a byte such as 0xE9 would be negative and pass for a
    // control character below.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The path with every byte but letters, digits, "-._~" and '/' percent-encoded: the form the
// browser check brings Chromium's addresses to as well.
std::string addressForm(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : path) {
    unsigned char b = static_cast<unsigned char>(c);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out.push_back(c);
    } else {
      // The high half of the byte, then the low: a space, 0x20, becomes "%20", and 0xC3 becomes
      // "%C3". With a signed char the shift could give a negative index into kHex.
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

const char* verdictName(LinkVerdict verdict) {
  switch (verdict) {
    case LinkVerdict::External:
      return "external";
    case LinkVerdict::SamePage:
      return "same-page";
    case LinkVerdict::Found:
      return "found";
    case LinkVerdict::Missing:
      return "missing";
    case LinkVerdict::Broken:
      return "broken";
  }
  return "";
}

const char* originName(LinkOrigin origin) {
  switch (origin) {
    case LinkOrigin::Attribute:
      return "attribute";
    case LinkOrigin::SourceSet:
      return "srcset";
    case LinkOrigin::Ping:
      return "ping";
    case LinkOrigin::Refresh:
      return "refresh";
    case LinkOrigin::StyleValue:
      return "style-value";
    case LinkOrigin::StyleElement:
      return "style-element";
  }
  return "";
}

// check() compares the words "missing" and "element" as text, so a change to either here must be
// made there too.
const char* fragmentName(FragmentMatch match) {
  switch (match) {
    case FragmentMatch::Element:
      return "element";
    case FragmentMatch::Top:
      return "top";
    case FragmentMatch::Missing:
      return "missing";
  }
  return "";
}

// Checks pages one after another against a single list of files, which serves both to resolve
// links and to suggest names. The verdict in failed_ and the ids read from other pages carry over
// from page to page, so failed() is meaningful once the last check() is done.
class Checker {
 public:
  Checker(FileSystem& fileSystem, std::string folder, const std::vector<std::string>& files,
          bool asJson)
      : fileSystem_(fileSystem),
        folder_(std::move(folder)),
        known_(files),
        hints_(files),
        json_(asJson) {}

  // Checks one page; false when it cannot be read.
  bool check(const std::string& page) {
    PageText text;
    std::string err;
    if (!readPage(fileSystem_, folder_ + "\\" + page, &text, &err)) {
      std::fprintf(stderr, "velmora_links_check: cannot read %s: %s\n", page.c_str(), err.c_str());
      return false;
    }
    PageLinks links = findPageLinks(text.bytes.get(), text.size);
    // A null base means that the page has none. A base with an empty address is still passed on,
    // and the JSON keeps the two apart as null and "".
    LinkBase base = linkBase(page, links.hasBase ? &links.base : nullptr);
    if (json_) {
      std::printf("{\"page\": %s, \"base\": %s}\n", json(page).c_str(),
                  links.hasBase ? json(links.base).c_str() : "null");
    }
    LineIndex lines;
    for (const PageLink& link : links.links) {
      LinkTarget target = resolveLink(link.value, base, known_);
      // Stays empty when no fragment was looked up or the target's ids could not be read. Neither
      // counts as a failure, and the JSON shows null for both.
      std::string fragment = "";
      if (target.hasFragment &&
          (target.verdict == LinkVerdict::Found || target.verdict == LinkVerdict::SamePage) &&
          isPageName(target.path)) {
        // A link to the page itself, even by its own name, uses the ids just found and saves a
        // second read.
        const std::vector<std::string>* ids = target.path == page ? &links.ids : idsOf(target.path);
        if (ids) fragment = fragmentName(findFragment(target.fragment, *ids));
      }
      std::string hint;
      if (target.verdict == LinkVerdict::Missing) {
        std::string near = hints_.nearest(target.path);
        // The name found is relative to the folder, so it is rewritten as seen from this page: on
        // "books/a.html", the name "books/b.html" gives "b.html" and "index.html" gives "../".
        if (!near.empty()) hint = relativeLink(page, near);
      }
      if (target.verdict == LinkVerdict::Missing || target.verdict == LinkVerdict::Broken ||
          fragment == "missing") {
        // Never set back, so one such link on one page decides the exit status.
        failed_ = true;
      }
      Place place{page, text.bytes.get(), text.bytes.get() + link.offset, &lines};
      if (json_) {
        // The strings made by json() live until printf returns, so their c_str() pointers hold for
        // the call. Line breaks within values are escaped, which keeps each object on one line.
        std::printf(
            "{\"page\": %s, \"offset\": %zu, \"place\": %s, \"element\": %s, \"attribute\": %s, "
            "\"origin\": \"%s\", \"value\": %s, \"verdict\": \"%s\", \"scheme\": %s, "
            "\"target\": %s, \"address\": %s, \"redirected\": %s, \"fragment\": %s, "
            "\"fragmentMatch\": %s, \"reason\": %s, \"hint\": %s}\n",
            json(page).c_str(), link.offset, json(placeName(place)).c_str(),
            json(link.element).c_str(), json(link.attribute).c_str(), originName(link.origin),
            json(link.value).c_str(), verdictName(target.verdict), json(target.scheme).c_str(),
            json(target.path).c_str(), json(addressForm(target.path)).c_str(),
            target.redirected ? "true" : "false",
            target.hasFragment ? json(target.fragment).c_str() : "null",
            fragment.empty() ? "null" : json(fragment).c_str(), json(target.reason).c_str(),
            json(hint).c_str());
        continue;
      }
      // Links from a style sheet element carry an empty attribute name, and "<style>" stands in
      // for it.
      std::string line = placeName(place) + ": " +
                         (link.attribute.empty() ? std::string("<style>") : link.attribute) + " '" +
                         link.value + "' -> " + verdictName(target.verdict);
      if (target.verdict == LinkVerdict::External) line += " " + target.scheme + ":";
      if (!target.path.empty()) line += " " + target.path;
      if (target.hasFragment) line += " #" + target.fragment;
      // A fragment that matches an element is the ordinary case and goes unremarked; "top" and
      // "missing" are shown.
      if (!fragment.empty() && fragment != "element") line += " (fragment: " + fragment + ")";
      if (!target.reason.empty()) line += " (" + target.reason + ")";
      if (!hint.empty()) line += " (did you mean " + hint + "?)";
      std::printf("%s\n", line.c_str());
    }
    return true;
  }

  bool failed() const { return failed_; }

 private:
  // The ids of another page of the folder, read once; null when it cannot be read.
  const std::vector<std::string>* idsOf(const std::string& page) {
    auto found = ids_.find(page);
    if (found == ids_.end()) {
      PageText text;
      std::string err;
      std::vector<std::string> ids;
      bool read = readPage(fileSystem_, folder_ + "\\" + page, &text, &err);
      if (read) ids = findPageLinks(text.bytes.get(), text.size).ids;
      // A failed read is stored too, so it is not tried again for each link to that page. Later
      // insertions do not move a map's entries, so pointers returned earlier stay valid.
      found = ids_.emplace(page, std::make_pair(read, std::move(ids))).first;
    }
    return found->second.first ? &found->second.second : nullptr;
  }

  FileSystem& fileSystem_;
  std::string folder_;
  KnownFiles known_;
  NameHints hints_;
  bool json_;
  bool failed_ = false;
  // By page name: whether the page could be read, and its ids, which are empty if not.
  std::map<std::string, std::pair<bool, std::vector<std::string>>> ids_;
};

}  // namespace

int main(int argc, char** argv) {
  bool asJson = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--json") {
      asJson = true;
    } else {
      args.push_back(arg);
    }
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: velmora_links_check [--json] FOLDER [PAGE...]\n");
    return 2;
  }
  std::string folder = args[0];
  std::vector<std::string> files;
  std::string err;
  // The whole folder is listed even when PAGEs are given, because their links may lead to any file
  // in it.
  if (!listFiles(folder, "", &files, &err)) {
    std::fprintf(stderr, "velmora_links_check: cannot list %s: %s\n", folder.c_str(), err.c_str());
    return 2;
  }
  std::vector<std::string> pages(args.begin() + 1, args.end());
  if (pages.empty()) {
    for (const std::string& file : files) {
      if (isPageName(file)) pages.push_back(file);
    }
    // Makes the order of the output independent of the order in which folders are listed. PAGEs
    // given as arguments keep their own order.
    std::sort(pages.begin(), pages.end());
  }
  // Declared before the checker, which holds only a reference to it, and so destroyed after it.
  std::unique_ptr<FileSystem> fileSystem = newRealFileSystem();
  Checker checker(*fileSystem, folder, files, asJson);
  bool readAll = true;
  // check() stands left of the && so that it runs for every page; the other way round, the first
  // unreadable page would skip the rest.
  for (const std::string& page : pages) readAll = checker.check(page) && readAll;
  // An unreadable page outranks bad links: with both, the status is 2.
  if (!readAll) return 2;
  return checker.failed() ? 1 : 0;
}
