// Taking a piece of text out by its surrounding markers.
#pragma once
#include "text/text.h"

Text text_before(const Text& text, const Text& marker, int start = 0, bool case_insensitive = false);
// Both markers may hold the placeholder "#引号" for one double quote.
Text text_between(const Text& text, const Text& left, const Text& right, int start = 0,
                  bool case_insensitive = false);
