// The order of a list by a meta-tag: two values that are both numbers by their numbers, any
// other two by their bytes (so ISO dates sort), numbers before text.
#ifndef VELMORA_LISTS_SORT_KEYS_H_
#define VELMORA_LISTS_SORT_KEYS_H_

#include <string>

/// A value as it sorts.
struct SortKey {
  const std::string* text = nullptr;  ///< null: the page does not define the meta-tag
  bool isNumber = false;
  double number = 0;
};

/// The key of `value` (null for none). A number is an optional sign, digits, and optionally a
/// '.' and digits: "10", "-2.5"; "2024-03-02" and " 1" are text.
SortKey sortKeyOf(const std::string* value);

/// Negative, zero or positive as `a` sorts before, with or after `b` (both defined).
int compareKeys(const SortKey& a, const SortKey& b);

#endif  // VELMORA_LISTS_SORT_KEYS_H_
