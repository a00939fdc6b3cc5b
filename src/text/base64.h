#pragma once
#include "text/text.h"

// RFC 4648 section 4: standard alphabet, '=' padding, no line breaks.
Text base64_encode(const Bytes& data);
