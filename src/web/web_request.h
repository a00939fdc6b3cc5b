// One synchronous HTTP request through an HTTP request object.
#pragma once

#include <memory>
#include <optional>
#include "text/text.h"
#include "web/request_object.h"

// The routine's parameters, in their fixed order. An omitted input is
// std::nullopt; an omitted out (or in-out) parameter is a null pointer.
// Every member has an initializer so that designated initializers may name
// only the parameters given.
struct WebRequestOptions {
  Text url{};                                      // 1
  std::optional<int> method{};                     // 2: 0 GET .. 7 CONNECT
  std::optional<Text> request_data{};              // 3
  Text* cookies = nullptr;                         // 4: in-out; given-empty differs from omitted
  Text* response_cookies = nullptr;                // 5: out
  std::optional<Text> request_headers{};           // 6
  Text* response_headers = nullptr;                // 7: out
  int* status_code = nullptr;                      // 8: out
  std::optional<bool> no_redirect{};               // 9
  std::optional<Bytes> request_bytes{};            // 10
  std::optional<Text> proxy{};                     // 11
  std::optional<int> timeout_seconds{};            // 12
  std::optional<Text> proxy_user{};                // 13
  std::optional<Text> proxy_password{};            // 14
  std::optional<int> credentials_target{};         // 15
  std::shared_ptr<HttpRequestObject>* request_object = nullptr;  // 16: given may hold no object
  std::optional<bool> cookie_merge{};              // 17
  std::optional<bool> complete_headers{};          // 18
  std::optional<bool> normalize_headers{};         // 19
};

// Returns the response body; empty when there is none or the exchange failed.
Bytes web_request(const WebRequestOptions& options);
