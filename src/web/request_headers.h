// Turning web_request's header parameters into calls on the request object:
// default headers, name re-casing, proxy credentials, the cookie header and
// the header lines, in that order.
#pragma once

#include <optional>
#include "text/text.h"
#include "web/request_object.h"

// Appends, each after CR LF, the default headers the block does not mention
// yet (searched anywhere in it, any case); method is already range-checked.
Text add_default_headers(const Text& block, int method, const Text& url);
// Upper-cases the first letter of each line's name and every letter after a
// "-" in it; drops the lines without ":"; joins the lines with CR LF.
Text normalize_header_names(const Text& block);
Text capitalize_first(const Text& text);
// The trimmed text before / after a line's first ":"; empty without one.
Text header_name(const Text& line);
Text header_value(const Text& line);
// Sets each line of the block on the object, skipping empty lines and
// "Connection: keep-alive".
void apply_header_block(HttpRequestObject& object, const Text& block);
// Proxy credentials, when both proxy and user are non-empty; target 1 (the
// default) also sets a "Proxy-Authorization" Basic header.
void apply_proxy_credentials(HttpRequestObject& object, const Text& proxy, const Text& user,
                             const Text& password, std::optional<int> target);
// When cookies are given (empty counts): strips every "Cookie:" from them,
// in place, and sets them as the "Cookie" header.
void apply_cookie_header(HttpRequestObject& object, Text* cookies);
