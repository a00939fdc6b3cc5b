// Request header preparation through web_request, whatever the parameters:
// what reaches the wire is one "Name: value" line per header, with no CR, LF
// or zero byte inside a line, no ":" in a name and no name twice. The request
// object here is the real request core with a transport that writes the
// prepared lines down instead of sending them.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "text/codepage.h"
#include "web/request_core.h"
#include "web/web_request.h"

namespace {

class WireObject final : public RequestCore {
public:
  std::vector<std::pair<std::string, std::string>> lines;

private:
  std::optional<TransportResponse> perform(const PreparedRequest& request, std::string_view) override {
    lines = request.headers;
    return std::nullopt;
  }
  void cancel() override {}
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

  for (std::size_t i = 0; i < wire->lines.size(); ++i) {
    const auto& [name, value] = wire->lines[i];
    FUZZ_CHECK(!name.empty() && name.find(':') == std::string::npos);
    FUZZ_CHECK((name + value).find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(!same_name(wire->lines[j].first, name));
  }
  return 0;
}
