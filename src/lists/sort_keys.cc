/*
 * Classifies meta-tag values as numbers or text and compares the resulting keys. A key points to
 * its text without copying it, so the value must outlive the key.
 */
#include "lists/sort_keys.h"

SortKey sortKeyOf(const std::string* value) {
  SortKey key;
  key.text = value;
  if (!value || value->empty()) return key;
  const std::string& v = *value;
  size_t i = 0;
  if (v[0] == '+' || v[0] == '-') i = 1;
  size_t digits = i;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
  // A sign alone, or ".5", has no digits before the point and stays text.
  if (i == digits) return key;
  if (i < v.size() && v[i] == '.') {
    size_t fraction = ++i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    if (i == fraction) return key;
  }
  if (i != v.size() || i > 40) return key;
  // Digits by hand: no locale decides what a '.' is.
  double number = 0, scale = 1;
  bool afterPoint = false;
  for (size_t k = digits; k < v.size(); ++k) {
    if (v[k] == '.') {
      afterPoint = true;
      continue;
    }
    if (afterPoint) {
      // "2.25" adds 2 * 0.1, then 5 * 0.01.
      scale /= 10;
      number += (v[k] - '0') * scale;
    } else {
      number = number * 10 + (v[k] - '0');
    }
  }
  key.isNumber = true;
  key.number = v[0] == '-' ? -number : number;
  return key;
}

int compareKeys(const SortKey& a, const SortKey& b) {
  if (a.isNumber && b.isNumber) {
    if (a.number < b.number) return -1;
    if (a.number > b.number) return 1;
    return 0;
  }
  // A fixed rank for mixed pairs keeps the order consistent, which std::sort needs.
  if (a.isNumber != b.isNumber) return a.isNumber ? -1 : 1;
  return a.text->compare(*b.text);
}
