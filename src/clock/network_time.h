// Beijing time from a web server's Date response header.
#pragma once

#include <memory>
#include <optional>

#include "text/text.h"
#include "web/request_object.h"

// One HEAD request to url; a failed request or an unreadable Date header still
// gives a DateTime (1 January 100, 08:00:00 when nothing could be read).
DateTime fetch_network_time(const Text& url);
// The same on the caller's request object (which may hold none: the query
// then fails), with each phase limited to timeout_seconds when given.
DateTime fetch_network_time(const Text& url, std::shared_ptr<HttpRequestObject>& object,
                            std::optional<int> timeout_seconds = std::nullopt);
// The same, telling a failure apart: nothing when the request failed or its
// Date header could not be read.
std::optional<DateTime> query_network_time(const Text& url, std::shared_ptr<HttpRequestObject>& object,
                                           std::optional<int> timeout_seconds = std::nullopt);
// What the status bar shows when no time could be read: 1 January 100, 08:00.
DateTime zero_network_time();
// The value of the first Date header of a response header block, whatever
// the case of its name: the text after the colon up to the line's CR LF,
// untrimmed; empty when there is none or its line has no CR LF.
Text date_header_text(const Text& headers);
// The Greenwich time of an HTTP date text, plus 8 hours.
DateTime http_date_to_beijing_time(const Text& date_text);
