#include "web/web_request.h"

// Placeholder until the request engine is built.
Bytes web_request(const WebRequestOptions&) { return {}; }
std::shared_ptr<HttpRequestObject> create_http_request_object() { return nullptr; }
