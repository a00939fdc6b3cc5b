// A request object that writes down every call made on it, one line each,
// and answers with what the test put in.
#pragma once

#include <string>
#include <vector>

#include "web/request_object.h"

// Turns calls into text lines, so a test can compare a whole run, order included, with a list of
// strings. The setters, open, send and abort append to one shared log, while the reads of body,
// headers and status return preset fields and leave no line. A test fills those fields before the
// run and reads the log after it.
class RecordingObject final : public HttpRequestObject {
public:
  std::vector<std::string> calls;
  Bytes body_to_give;
  Text headers_to_give;
  int status_to_give = 0;

  void set_timeouts(int a, int b, int c, int d) override {
    calls.push_back("SetTimeouts " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                    std::to_string(d));
  }
  void set_proxy(int setting, const Text& proxy) override {
    calls.push_back("SetProxy " + std::to_string(setting) + " " + proxy);
  }
  void open(const Text& method, const Text& url, bool async) override {
    calls.push_back("Open " + method + " " + url + (async ? " async" : ""));
  }
  void set_option(int option, int value) override {
    calls.push_back("Option " + std::to_string(option) + " " + std::to_string(value));
  }
  void set_credentials(const Text& user, const Text& password, int target) override {
    calls.push_back("SetCredentials " + user + " " + password + " " + std::to_string(target));
  }
  void set_request_header(const Text& name, const Text& value) override {
    calls.push_back("Header [" + name + "] [" + value + "]");
  }
  void send(const Text& body) override { calls.push_back("SendText [" + body + "]"); }
  // Built from the byte range, so a zero byte inside the body stays in the line; the differing
  // tags show which overload was called.
  void send(const Bytes& body) override { calls.push_back("SendBytes [" + std::string(body.begin(), body.end()) + "]"); }
  Bytes response_body() override { return body_to_give; }
  Text all_response_headers() override { return headers_to_give; }
  int status() override { return status_to_give; }
  void abort() override { calls.push_back("Abort"); }

  // The calls that set headers, in order.
  std::vector<std::string> header_calls() const {
    // Matches only at position 0 and with the trailing blank, so a body that contains "Header " is
    // not taken for a header call.
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.rfind("Header ", 0) == 0) out.push_back(c);
    return out;
  }
};
