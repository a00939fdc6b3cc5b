/*
 * Edits header blocks, which are lines joined by CR LF, and hands their contents to a request
 * object. A block can first be filled up with default lines and have its names recased, both as
 * plain text; apply_header_block then splits it and sets the headers one by one. Proxy credentials
 * and cookies go to the object directly. RequestCore takes headers only after a successful open,
 * which also drops earlier ones, so apply them between open and send.
 */
#include "web/request_headers.h"

#include "text/base64.h"

namespace {

const Text kCrLf = "\r\n";

bool is_lower_ascii(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

Text add_default_headers(const Text& block, int method, const Text& url) {
  struct Default {
    const char* marker;
    Text line;
    // When false the line is left out even if the block lacks it: Content-Type is added for method
    // 1 only.
    bool wanted;
  };
  const Default defaults[] = {
      {"Accept:", "Accept: */*", true},
      {"Referer:", text_concat("Referer: ", url), true},
      {"Accept-Language:", "Accept-Language: zh-cn", true},
      {"User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", true},
      {"Content-Type:", "Content-Type: application/x-www-form-urlencoded", method == 1},
  };
  Text out = block;
  for (const Default& d : defaults) {
    if (!d.wanted || text_find(out, d.marker, std::nullopt, true) != -1) continue;
    // An empty block thus gets a leading empty line, which normalize_header_names and
    // apply_header_block both skip.
    out += kCrLf;
    out += d.line;
  }
  return out;
}

Text capitalize_first(const Text& text) {
  if (text.empty()) return {};
  return text_concat(text_upper(text_left(text, 1)), text_mid(text, 2, text_len(text) - 1));
}

Text normalize_header_names(const Text& block) {
  Text out;
  bool first = true;
  for (const Text& line : text_split(block, kCrLf)) {
    const int colon = text_find(line, ":");
    if (colon == -1) continue;
    Text recased = line;
    // The first byte of the name and each byte after a "-" in it. A "-" is
    // never the second byte of a GBK character, so each is a character start.
    for (int i = 0; i < colon - 1; ++i) {
      // colon counts from 1, so the name is bytes 0 to colon - 2. In "content-type: a" colon is 13
      // and bytes 0 and 8 are raised, giving "Content-Type: a".
      const bool piece_start = i == 0 || recased[i - 1] == '-';
      if (piece_start && is_lower_ascii(recased[i])) recased[i] = static_cast<char>(recased[i] - 'a' + 'A');
    }
    if (!first) out += kCrLf;
    out += recased;
    first = false;
  }
  return out;
}

Text header_name(const Text& line) {
  const int colon = text_find(line, ":");
  if (colon == -1) return {};
  return text_trim(text_left(line, colon - 1));
}

Text header_value(const Text& line) {
  const int colon = text_find(line, ":");
  if (colon == -1) return {};
  // Only the first colon divides the line: "Host: a:80" has colon 5, and the 5 bytes from position
  // 6 trim to "a:80".
  return text_trim(text_mid(line, colon + 1, text_len(line) - colon));
}

void apply_header_block(HttpRequestObject& object, const Text& block) {
  if (text_find(block, kCrLf) == -1) {
    object.set_request_header(header_name(block), header_value(block));
    return;
  }
  for (const Text& line : text_split(block, kCrLf)) {
    if (line.empty()) continue;
    const Text name = header_name(line);
    const Text value = header_value(line);
    if (text_compare(name, "Connection") == 0 && text_compare(value, "keep-alive") == 0) continue;
    object.set_request_header(name, value);
  }
}

void apply_proxy_credentials(HttpRequestObject& object, const Text& proxy, const Text& user,
                             const Text& password, std::optional<int> target) {
  if (proxy.empty() || user.empty()) return;
  const int t = target.value_or(1);
  object.set_credentials(user, password, t);
  // Target 0 is the server, so the proxy header is not set for it.
  if (t != 1) return;
  const Text token = base64_encode(text_to_bytes(text_concat(user, ":", password)));
  object.set_request_header("Proxy-Authorization", text_concat("Basic ", token));
}

void apply_cookie_header(HttpRequestObject& object, Text* cookies) {
  if (cookies == nullptr) return;
  // This edits the caller's own text, which stays without the prefix afterwards.
  if (!cookies->empty() && text_find(*cookies, "Cookie:", std::nullopt, true) != -1)
    *cookies = text_replace(*cookies, "Cookie:", "", false);
  object.set_request_header("Cookie", *cookies);
}
