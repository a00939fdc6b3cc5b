// Request header preparation through web_request, whatever the parameters:
// what reaches the wire is one "Name: value" line per header, with no CR, LF
// or zero byte inside a line. The request object here is a recording one that
// keeps the object's contract (a name or value holding CR, LF or a zero byte
// is refused, as is an empty name) and writes the lines as they go out, in
// UTF-8.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "text/codepage.h"
#include "web/web_request.h"

namespace {

class WireObject final : public HttpRequestObject {
public:
  std::vector<std::string> lines;
  std::vector<std::pair<Text, Text>> accepted;

  void set_timeouts(int, int, int, int) override {}
  void set_proxy(int, const Text&) override {}
  void open(const Text&, const Text&, bool) override {}
  void set_option(int, int) override {}
  void set_credentials(const Text&, const Text&, int) override {}
  void set_request_header(const Text& name, const Text& value) override {
    if (name.empty() || breaks_line(name) || breaks_line(value)) return;
    for (auto& [n, v] : accepted)
      if (n == name) {
        v = value;
        return;
      }
    accepted.emplace_back(name, value);
  }
  void send(const Text&) override { put_on_wire(); }
  void send(const Bytes&) override { put_on_wire(); }
  Bytes response_body() override { return {}; }
  Text all_response_headers() override { return {}; }
  int status() override { return 0; }
  void abort() override {}

private:
  static bool breaks_line(const Text& t) { return t.find_first_of(std::string("\r\n\0", 3)) != Text::npos; }
  void put_on_wire() {
    for (const auto& [n, v] : accepted) lines.push_back(text_to_utf8(n) + ": " + text_to_utf8(v));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const int method = in.number();
  const int target = in.number();
  const bool with_cookies = in.flag(), complete = in.flag(), normalize = in.flag(), byte_body = in.flag();
  const Text url = in.text();
  const Text headers = in.text();
  Text cookies = in.text();
  const Text proxy = in.text();
  const Text user = in.text();
  const Text password = in.text();
  const Text body = in.text();

  auto wire = std::make_shared<WireObject>();
  std::shared_ptr<HttpRequestObject> object = wire;
  WebRequestOptions o;
  o.url = url;
  o.method = method;
  o.request_headers = headers;
  o.cookies = with_cookies ? &cookies : nullptr;
  o.proxy = proxy;
  o.proxy_user = user;
  o.proxy_password = password;
  o.credentials_target = target;
  o.complete_headers = complete;
  o.normalize_headers = normalize;
  if (byte_body) o.request_bytes = text_to_bytes(body);
  else o.request_data = body;
  o.request_object = &object;
  (void)web_request(o);

  for (const std::string& line : wire->lines) {
    FUZZ_CHECK(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    FUZZ_CHECK(line.find(": ") != std::string::npos);
  }
  return 0;
}
