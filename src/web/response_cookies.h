// The cookies a response sets, as one "name=value; name=value" text.
#pragma once

#include "text/text.h"

// The name=value pair of every "Set-Cookie" line of the header block, in
// order, separated by "; "; each cookie's attributes are dropped.
Text collect_response_cookies(const Text& response_headers);
