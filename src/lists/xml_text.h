// Text written into XML (a feed, a sitemap): escaped so that the document stays XML whatever a
// page's values hold, and the dates that pages write, as the formats want them.
#ifndef VELMORA_LISTS_XML_TEXT_H_
#define VELMORA_LISTS_XML_TEXT_H_

#include <cstdint>
#include <string>

/// `text` for XML text or a quoted attribute: '&', '<', '>' and '"' as references; each byte that
/// is not UTF-8, and each character that XML does not allow (control characters but TAB, LF and
/// CR; U+FFFE, U+FFFF), as U+FFFD.
std::string xmlEscaped(const std::string& text);

/// The text that the HTML `html` shows: its character references decoded (for a plain text of
/// XML, such as an author's name).
std::string htmlText(const std::string& html);

/// A date as a page writes it, in the form of RFC 3339 (Atom's dates): "2024-03-02" is
/// "2024-03-02T00:00:00Z", "2024-03-02 10:20" is "2024-03-02T10:20:00Z", a zone given ("Z",
/// "+01:00") is kept. False for anything that is not a date of the calendar and a time of day.
bool atomDate(const std::string& value, std::string* date, int64_t* seconds = nullptr);

/// A date for a sitemap's lastmod (a W3C date): "2024-03-02" as it is; with a time, its
/// atomDate. False for anything else.
bool sitemapDate(const std::string& value, std::string* date);

#endif  // VELMORA_LISTS_XML_TEXT_H_
