#include "links/page_links.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "html/char_refs.h"
#include "html/tokenizer.h"
#include "links/attribute_urls.h"
#include "links/css_urls.h"

namespace {

// What an attribute is to links.
enum class Role {
  Address,     // holds one address, on the elements that its entry names
  SourceSet,   // srcset, imagesrcset
  Ping,        // blank-separated addresses
  ForeignRef,  // href and xlink:href of SVG and MathML elements (an HTML href is an Address)
  Paint,       // an SVG presentation attribute, whose value may hold url()
  Id,
  Name,  // an anchor's name
  Style,
  HttpEquiv,
  Content,
};

struct AttributeEntry {
  const char* name;
  Role role;
  const char* elements;  // for Address, SourceSet and Ping: " a area " and so on
};

// The attributes that name addresses, after HTML's index of attributes (and the presentational
// background that browsers still load). href and xlink:href also count on any SVG or MathML
// element (ForeignRef), where href is the one entry that is looked up twice.
const AttributeEntry kAttributes[] = {
    {"href", Role::Address, " a area link "},
    {"src", Role::Address, " img image source iframe frame embed video audio track script input "},
    {"srcset", Role::SourceSet, " img image source "},
    {"imagesrcset", Role::SourceSet, " link "},
    {"poster", Role::Address, " video "},
    {"action", Role::Address, " form "},
    {"formaction", Role::Address, " button input "},
    {"data", Role::Address, " object "},
    {"cite", Role::Address, " blockquote q del ins "},
    {"longdesc", Role::Address, " img image iframe frame "},
    {"background", Role::Address, " body table thead tbody tfoot tr td th "},
    {"manifest", Role::Address, " html "},
    {"ping", Role::Ping, " a area "},
    {"xlink:href", Role::ForeignRef, ""},
    {"id", Role::Id, ""},
    {"name", Role::Name, ""},
    {"style", Role::Style, ""},
    {"http-equiv", Role::HttpEquiv, ""},
    {"content", Role::Content, ""},
    {"fill", Role::Paint, ""},
    {"stroke", Role::Paint, ""},
    {"clip-path", Role::Paint, ""},
    {"mask", Role::Paint, ""},
    {"filter", Role::Paint, ""},
    {"marker-start", Role::Paint, ""},
    {"marker-mid", Role::Paint, ""},
    {"marker-end", Role::Paint, ""},
    {"cursor", Role::Paint, ""},
};
const size_t kAttributeCount = sizeof(kAttributes) / sizeof(kAttributes[0]);
static_assert(kAttributeCount <= 32, "one bit a name marks the names a tag has had");

const size_t kShortName = 16;  // no name of either table is longer

// The name of `span` in lower case into `out` (kShortName bytes); its length, or 0 when it is
// longer than any name looked up.
size_t shortLowerName(const char* text, HtmlSpan span, char* out) {
  size_t length = span.size();
  if (length >= kShortName) return 0;
  for (size_t i = 0; i < length; ++i) {
    char c = text[span.begin + i];
    out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  out[length] = '\0';
  return length;
}

int attributeIndex(const char* name, size_t length) {
  for (size_t i = 0; i < kAttributeCount; ++i) {
    if (strlen(kAttributes[i].name) == length && memcmp(kAttributes[i].name, name, length) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// True when the list " a area " holds the element `name`.
bool listHolds(const char* list, const char* name, size_t length) {
  if (length == 0) return false;
  for (const char* p = strstr(list, name); p; p = strstr(p + 1, name)) {
    if (p[-1] == ' ' && p[length] == ' ') return true;
  }
  return false;
}

class PageReader {
 public:
  PageReader(const char* text, size_t size) : text_(text), size_(size) {}

  PageLinks read() {
    HtmlTokenizer tokenizer(text_, size_);
    HtmlTag tag;
    while (tokenizer.next(&tag)) {
      char name[kShortName];
      size_t length = shortLowerName(text_, tag.name, name);
      bool isTemplate = !tag.foreign && length == 8 && memcmp(name, "template", 8) == 0;
      if (tag.closing) {
        if (isTemplate && templates_ > 0) --templates_;
        continue;
      }
      if (isTemplate) ++templates_;
      readStartTag(tag, length ? name : "", length);
      if (length == 5 && memcmp(name, "style", 5) == 0) readStyleElement(tag);
    }
    std::sort(page_.ids.begin(), page_.ids.end());
    page_.ids.erase(std::unique(page_.ids.begin(), page_.ids.end()), page_.ids.end());
    return std::move(page_);
  }

 private:
  void decode(const HtmlAttribute& attribute) {
    decodeAttributeValue(text_ + attribute.value.begin, attribute.value.size(), &value_, &marks_);
  }

  size_t rawAt(const HtmlAttribute& attribute, size_t decoded) const {
    return attribute.value.begin + rawOffset(decoded, marks_);
  }

  void add(size_t offset, std::string value, LinkOrigin origin, const char* element,
           const char* attribute) {
    PageLink link;
    link.offset = offset;
    link.value = std::move(value);
    link.origin = origin;
    link.element = element;
    link.attribute = attribute;
    page_.links.push_back(std::move(link));
  }

  // The stretches of the decoded value, each an address.
  void addStretches(const HtmlAttribute& attribute, const std::vector<ValueStretch>& stretches,
                    LinkOrigin origin, const char* element, const char* name) {
    for (const ValueStretch& s : stretches) {
      add(rawAt(attribute, s.begin), value_.substr(s.begin, s.end - s.begin), origin, element,
          name);
    }
  }

  void addCss(const HtmlAttribute& attribute, const char* element, const char* name) {
    css_.clear();
    findCssUrls(value_.data(), value_.size(), &css_);
    for (CssUrl& url : css_) {
      add(rawAt(attribute, url.offset), std::move(url.value), LinkOrigin::StyleValue, element,
          name);
    }
  }

  void readStartTag(const HtmlTag& tag, const char* element, size_t elementLength) {
    uint32_t seen = 0;
    const HtmlAttribute* content = nullptr;
    bool refresh = false;
    bool isMeta = !tag.foreign && strcmp(element, "meta") == 0;
    for (const HtmlAttribute& attribute : tag.attributes) {
      char name[kShortName];
      size_t length = shortLowerName(text_, attribute.name, name);
      int index = length ? attributeIndex(name, length) : -1;
      if (index < 0) continue;
      uint32_t bit = 1u << index;
      if (seen & bit) continue;  // a repeated attribute: the first one counts
      seen |= bit;
      const AttributeEntry& entry = kAttributes[index];
      switch (entry.role) {
        case Role::Id:
          decode(attribute);
          if (!value_.empty()) page_.ids.push_back(value_);
          break;
        case Role::Name:
          if (!tag.foreign && strcmp(element, "a") == 0) {
            decode(attribute);
            if (!value_.empty()) page_.ids.push_back(value_);
          }
          break;
        case Role::Style:
          decode(attribute);
          addCss(attribute, element, entry.name);
          break;
        case Role::Paint:
          if (tag.foreign) {
            decode(attribute);
            addCss(attribute, element, entry.name);
          }
          break;
        case Role::HttpEquiv:
          if (isMeta) {
            decode(attribute);
            refresh = value_.size() == 7 && startsLowerCase(value_.data(), "refresh", 7);
          }
          break;
        case Role::Content:
          content = &attribute;
          break;
        case Role::ForeignRef:
          if (tag.foreign) {
            decode(attribute);
            add(rawAt(attribute, 0), value_, LinkOrigin::Attribute, element, entry.name);
          }
          break;
        case Role::Address:
          if (tag.foreign) {
            if (index == 0) {  // href
              decode(attribute);
              add(rawAt(attribute, 0), value_, LinkOrigin::Attribute, element, entry.name);
            }
          } else if (index == 0 && strcmp(element, "base") == 0) {
            if (!page_.hasBase && templates_ == 0) {
              decode(attribute);
              page_.hasBase = true;
              page_.base = value_;
              page_.baseOffset = rawAt(attribute, 0);
            }
          } else if (listHolds(entry.elements, element, elementLength)) {
            decode(attribute);
            add(rawAt(attribute, 0), value_, LinkOrigin::Attribute, element, entry.name);
          }
          break;
        case Role::SourceSet:
          if (!tag.foreign && listHolds(entry.elements, element, elementLength)) {
            decode(attribute);
            addStretches(attribute, srcsetUrls(value_), LinkOrigin::SourceSet, element, entry.name);
          }
          break;
        case Role::Ping:
          if (!tag.foreign && listHolds(entry.elements, element, elementLength)) {
            decode(attribute);
            addStretches(attribute, spaceSeparatedUrls(value_), LinkOrigin::Ping, element,
                         entry.name);
          }
          break;
      }
    }
    if (refresh && content) {
      decode(*content);
      ValueStretch url;
      if (refreshUrl(value_, &url)) {
        addStretches(*content, {url}, LinkOrigin::Refresh, element, "content");
      }
    }
  }

  // The style sheet of a <style> element: the text the tokenizer passed over, or in SVG (where
  // the element holds markup) the text up to its end tag.
  void readStyleElement(const HtmlTag& tag) {
    HtmlSpan sheet = tag.text;
    if (tag.foreign) {
      if (tag.selfClosing) return;
      sheet = HtmlSpan{tag.end, size_};
      for (size_t p = tag.end; size_ - p >= 8; ++p) {
        const void* open = memchr(text_ + p, '<', size_ - p);
        if (!open) break;
        p = static_cast<size_t>(static_cast<const char*>(open) - text_);
        if (size_ - p < 8) break;
        char after = text_[p + 7];
        if (text_[p + 1] == '/' && startsLowerCase(text_ + p + 2, "style", 5) &&
            (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n' ||
             after == '\r' || after == '\f')) {
          sheet.end = p;
          break;
        }
      }
    }
    css_.clear();
    findCssUrls(text_ + sheet.begin, sheet.size(), &css_);
    for (CssUrl& url : css_) {
      add(sheet.begin + url.offset, std::move(url.value), LinkOrigin::StyleElement, "style", "");
    }
  }

  // True when the `length` bytes at `text` are `lower` in any letter case.
  static bool startsLowerCase(const char* text, const char* lower, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      char c = text[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != lower[i]) return false;
    }
    return true;
  }

  const char* text_;
  size_t size_;
  PageLinks page_;
  size_t templates_ = 0;
  std::string value_;
  std::vector<SourceMark> marks_;
  std::vector<CssUrl> css_;
};

}  // namespace

PageLinks findPageLinks(const char* text, size_t size) { return PageReader(text, size).read(); }

bool hasId(const std::vector<std::string>& ids, const std::string& id) {
  return std::binary_search(ids.begin(), ids.end(), id);
}
