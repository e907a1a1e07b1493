// What one page says about links, read from its bytes as a browser reads them: every address
// that an attribute or a style sheet of the page names, with where it is written, the ids (and
// anchor names) that a fragment can name on it, and its <base href>.
#ifndef VELMORA_LINKS_PAGE_LINKS_H_
#define VELMORA_LINKS_PAGE_LINKS_H_

#include <cstddef>
#include <string>
#include <vector>

/// Where an address is written.
enum class LinkOrigin {
  Attribute,     ///< an attribute that holds one address (href, src, action, ...)
  SourceSet,     ///< an image candidate of srcset or imagesrcset
  Ping,          ///< one of a ping's addresses
  Refresh,       ///< the address of <meta http-equiv="refresh" content="...">
  StyleValue,    ///< url() in a style attribute or an SVG attribute such as fill
  StyleElement,  ///< url(), @import or image-set() in a <style> element
};

struct PageLink {
  size_t offset = 0;  ///< where the address begins in the page
  std::string value;  ///< as the browser reads it: character references and escapes decoded
  LinkOrigin origin = LinkOrigin::Attribute;
  std::string element;    ///< the element's name, in lower case
  std::string attribute;  ///< the attribute's name in lower case ("" in a <style> element)
};

struct PageLinks {
  std::vector<PageLink> links;   ///< in the order they are written
  std::vector<std::string> ids;  ///< ids of elements and names of <a> elements: sorted, unique
  bool hasBase = false;          ///< the page has a <base> with an href
  std::string base;              ///< that href, decoded
  size_t baseOffset = 0;         ///< where it begins in the page
};

/// The links of the page whose `size` bytes are `text`.
PageLinks findPageLinks(const char* text, size_t size);

/// True when `ids` (sorted, as findPageLinks gives them) holds `id`.
bool hasId(const std::vector<std::string>& ids, const std::string& id);

#endif  // VELMORA_LINKS_PAGE_LINKS_H_
