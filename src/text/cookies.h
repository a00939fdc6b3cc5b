// Merging a cookie text ("a=1; b=2") with newer cookies.
#pragma once
#include "text/text.h"

// Both arguments are changed: old_cookies receives the merged text (also the
// result), new_cookies its trimmed form.
Text merge_cookies(Text& old_cookies, Text& new_cookies);
Text cookie_name(const Text& pair);
bool has_cookie_named(const TextArray& pairs, const Text& name);
int find_member(const TextArray& members, const Text& text);
Text distinct_members(const Text& text, const Text& delimiter, bool by_delimiter);
int split_characters(const Text& text, TextArray& out);
