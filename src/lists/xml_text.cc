/*
 * Prepares text and dates for XML. Escaping decodes its input one UTF-8 character at a time and
 * replaces what is malformed or not allowed, so the output is well-formed UTF-8. Dates are read
 * from left to right by strict digit counts, checked against the calendar, and written in the form
 * a feed or sitemap takes; a date with a time goes the same way for both.
 */
#include "lists/xml_text.h"

#include "html/char_refs.h"
#include "text/strings.h"

namespace {

// U+FFFD in UTF-8.
const char kReplacement[] = "\xef\xbf\xbd";

// The length of the UTF-8 character at `p` (`left` bytes there) and its code point; 0 when the
// bytes are no character.
size_t decodeUtf8(const unsigned char* p, size_t left, uint32_t* code) {
  unsigned char c = p[0];
  if (c < 0x80) {
    *code = c;
    return 1;
  }
  size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                  : c >= 0xe0 && c <= 0xef ? 3
                  : c >= 0xf0 && c <= 0xf4 ? 4
                                           : 0;
  if (length == 0 || length > left) return 0;
  // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for lengths 2, 3 and 4. For c3 a9
  // that is 3, then (3 << 6) | 0x29 = 0xe9.
  uint32_t value = c & (0xff >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xc0) != 0x80) return 0;
    value = (value << 6) | (p[i] & 0x3f);
  }
  // Indexed by length: the smallest code point that needs so many bytes. It refuses overlong forms
  // such as e0 80 80, which decodes to 0.
  static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
    return 0;
  }
  *code = value;
  return length;
}

bool allowedInXml(uint32_t code) {
  if (code < 0x20) return code == 0x09 || code == 0x0a || code == 0x0d;
  return code != 0xfffe && code != 0xffff;
}

// Reads `count` digits at `at` of `text` into `value`.
bool digits(const std::string& text, size_t at, size_t count, int* value) {
  // Checked before any read, so callers may pass a position near the end. On failure `value` may
  // hold a partial number.
  if (at + count > text.size()) return false;
  *value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1970-01-01 to the date (a proleptic Gregorian calendar).
int64_t daysFromCivil(int year, int month, int day) {
  // Counts years from March, so that the leap day is the last day of its year. 1970-01-01 has y =
  // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
  int64_t y = year - (month <= 2 ? 1 : 0);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// "YYYY-MM-DD" at the start of `text`.
bool readDay(const std::string& text, int* year, int* month, int* day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The size test must come before text[4] and text[7] are read.
  if (!digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
      !digits(text, 5, 2, month) || !digits(text, 8, 2, day)) {
    return false;
  }
  if (*month < 1 || *month > 12 || *day < 1) return false;
  // 2024-02-29 passes, 2023-02-29 does not.
  int most = kDays[*month - 1] + (*month == 2 && isLeap(*year) ? 1 : 0);
  return *day <= most;
}

}  // namespace

std::string xmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t size = text.size();
  for (size_t i = 0; i < size;) {
    uint32_t code = 0;
    size_t length = decodeUtf8(p + i, size - i, &code);
    if (length == 0 || !allowedInXml(code)) {
      out += kReplacement;
      // A malformed byte is skipped alone, so a good character right after it survives; a
      // forbidden character is replaced whole.
      i += length == 0 ? 1 : length;
      continue;
    }
    if (length != 1 || !appendMarkupEscape(text[i], &out)) out.append(text, i, length);
    i += length;
  }
  return out;
}

// The result can hold a bare '&' or '<', so it still needs xmlEscaped on its way into XML.
std::string htmlText(const std::string& html) {
  std::string text;
  decodeAttributeValue(html.data(), html.size(), &text, nullptr);
  return text;
}

// `at` moves over each part that is recognised, and the value is good only if it ends at the last
// byte. The outputs are written only on success.
bool atomDate(const std::string& value, std::string* date, int64_t* seconds) {
  int year, month, day, hour = 0, minute = 0, second = 0;
  if (!readDay(value, &year, &month, &day)) return false;
  std::string time = "00:00:00";
  std::string fraction;
  size_t at = 10;
  if (at < value.size() && (value[at] == 'T' || value[at] == 't' || value[at] == ' ')) {
    ++at;
    if (!digits(value, at, 2, &hour) || at + 5 > value.size() || value[at + 2] != ':' ||
        !digits(value, at + 3, 2, &minute) || hour > 23 || minute > 59) {
      return false;
    }
    at += 5;
    if (at < value.size() && value[at] == ':') {
      // 60 is let through for a leap second.
      if (!digits(value, at + 1, 2, &second) || second > 60) return false;
      at += 3;
      if (at < value.size() && value[at] == '.') {
        size_t end = at + 1;
        while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
        if (end == at + 1) return false;
        fraction = value.substr(at, end - at);
        at = end;
      }
    }
    // Hours and minutes are copied as written; the seconds are rebuilt, so "10:20" becomes
    // "10:20:00".
    time = value.substr(11, 5) + ":" + (second < 10 ? "0" : "") + std::to_string(second);
  }
  std::string zone = "Z";
  int offset = 0;
  if (at < value.size()) {
    if (value[at] == 'Z' || value[at] == 'z') {
      ++at;
    } else if (value[at] == '+' || value[at] == '-') {
      int zoneHours, zoneMinutes;
      if (!digits(value, at + 1, 2, &zoneHours) || at + 6 > value.size() || value[at + 3] != ':' ||
          !digits(value, at + 4, 2, &zoneMinutes) || zoneHours > 23 || zoneMinutes > 59) {
        return false;
      }
      zone = value.substr(at, 6);
      // Seconds east of UTC, subtracted below: 10:20 at +01:00 is 09:20 UTC.
      offset = (zoneHours * 60 + zoneMinutes) * 60 * (value[at] == '-' ? -1 : 1);
      at += 6;
    }
    // A time given alone says nothing of its zone: Z, as a date alone is taken.
  }
  if (at != value.size()) return false;
  *date = value.substr(0, 10) + "T" + time + fraction + zone;
  // The fraction stays in the text but is not counted here.
  if (seconds) {
    *seconds =
        daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
  }
  return true;
}

bool sitemapDate(const std::string& value, std::string* date) {
  int year, month, day;
  // Exactly ten characters: a bare day is passed on without a time.
  if (value.size() == 10 && readDay(value, &year, &month, &day)) {
    *date = value;
    return true;
  }
  return atomDate(value, date);
}
