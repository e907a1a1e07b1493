// The addresses inside attribute values that hold more than an address: a srcset's image
// candidates, a refresh's "5; url=...", a ping's list. Each is found where a browser finds it,
// as a stretch of the (decoded) value.
#ifndef VELMORA_LINKS_ATTRIBUTE_URLS_H_
#define VELMORA_LINKS_ATTRIBUTE_URLS_H_

#include <cstddef>
#include <string>
#include <vector>

/// Bytes [begin, end) of a value.
struct ValueStretch {
  size_t begin = 0;
  size_t end = 0;
};

/// The address of each image candidate of a srcset (or imagesrcset) value: the text up to a
/// blank, less its trailing commas; descriptors ("2x", "100w") and the commas between
/// candidates are passed over, and a comma inside parentheses of a descriptor splits nothing.
std::vector<ValueStretch> srcsetUrls(const std::string& value);

/// The address in the content of a refresh (`<meta http-equiv="refresh" content="5; url=a">`),
/// quotes around it left out; false when the content names none (a plain delay, or content a
/// browser ignores).
bool refreshUrl(const std::string& value, ValueStretch* url);

/// The blank-separated addresses of a ping value.
std::vector<ValueStretch> spaceSeparatedUrls(const std::string& value);

#endif  // VELMORA_LINKS_ATTRIBUTE_URLS_H_
