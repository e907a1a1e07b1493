// The addresses a style sheet (or a style attribute's declarations) names, found as CSS's own
// tokenizer finds them: url(...) in both its forms, the string of an @import and the strings of
// image-set(); comments, other strings and @namespace name none.
#ifndef VELMORA_LINKS_CSS_URLS_H_
#define VELMORA_LINKS_CSS_URLS_H_

#include <cstddef>
#include <string>
#include <vector>

struct CssUrl {
  size_t offset = 0;  ///< where its text begins in the style sheet
  std::string value;  ///< with CSS escapes decoded
};

/// Appends to `urls` the addresses that the `size` bytes of CSS at `css` name, in order.
/// An empty url() names no address.
void findCssUrls(const char* css, size_t size, std::vector<CssUrl>* urls);

#endif  // VELMORA_LINKS_CSS_URLS_H_
