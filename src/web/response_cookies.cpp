/*
 * Picks the Set-Cookie lines out of a response's header block and joins their values, each cut off
 * before its attributes.
 */
#include "web/response_cookies.h"

#include "text/extract.h"

Text collect_response_cookies(const Text& response_headers) {
  const Text separator = "; ";
  Text cookies;
  for (const Text& line : text_split(response_headers, "\r\n")) {
    if (text_compare(text_before(line, ": "), "Set-Cookie") != 0) continue;
    const Text value = text_find(line, ";") != -1
                           ? text_trim(text_between(line, "Set-Cookie:", ";"))
                           : text_trim(text_replace(line, "Set-Cookie:", "", false));
    cookies += value;
    cookies += separator;
  }
  // Each value brought its own separator, so the last is cut: "a=1; b=2; " becomes "a=1; b=2".
  if (text_right(cookies, 2) == separator) cookies.resize(cookies.size() - 2);
  return cookies;
}
