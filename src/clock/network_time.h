// Beijing time from a web server's Date response header.
#pragma once

#include "text/text.h"

// One HEAD request to url; a failed request or an unreadable Date header still
// gives a DateTime (1 January 100, 08:00:00 when nothing could be read).
DateTime fetch_network_time(const Text& url);
// The text after the first "Date:" of a response header block up to the next
// CR LF, untrimmed; empty when either is missing.
Text date_header_text(const Text& headers);
// The Greenwich time of an HTTP date text, plus 8 hours.
DateTime http_date_to_beijing_time(const Text& date_text);
