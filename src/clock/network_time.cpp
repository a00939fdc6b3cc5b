/*
 * Asks a web page for its headers alone, picks out the Date line, has the platform's reader parse
 * it and shifts the result from Greenwich to Beijing time. Failure travels inside as an empty
 * optional; the functions that return a plain DateTime turn it into the zero time at the last
 * step, so only query_network_time lets a caller tell the two apart.
 */
#include "clock/network_time.h"

#include <string_view>

#include "clock/http_date.h"
#include "web/request_core.h"
#include "web/web_request.h"

namespace {

std::optional<DateTime> read_beijing_time(const Text& date_text) {
  SystemTime record{};
  if (!internet_time_to_system_time(date_text, record)) return std::nullopt;
  const DateTime t = make_datetime(
      static_cast<std::int16_t>(record.wYear), static_cast<std::int16_t>(record.wMonth),
      static_cast<std::int16_t>(record.wDay), static_cast<std::int16_t>(record.wHour),
      static_cast<std::int16_t>(record.wMinute), static_cast<std::int16_t>(record.wSecond));
  return datetime_add_hours(t, 8);
}

std::optional<DateTime> query(const Text& url, std::shared_ptr<HttpRequestObject>* object,
                              std::optional<int> timeout_seconds) {
  Text headers;
  WebRequestOptions options;
  options.url = url;
  options.method = 2;  // HEAD: only the status line and headers travel
  options.response_headers = &headers;
  options.timeout_seconds = timeout_seconds;
  options.request_object = object;
  // No result is checked here: headers left empty give an empty date text, which the reader
  // refuses, so such a failure ends as nullopt.
  web_request(options);
  return read_beijing_time(date_header_text(headers));
}

}  // namespace

DateTime fetch_network_time(const Text& url) {
  return query(url, nullptr, std::nullopt).value_or(zero_network_time());
}

DateTime fetch_network_time(const Text& url, std::shared_ptr<HttpRequestObject>& object,
                            std::optional<int> timeout_seconds) {
  return query(url, &object, timeout_seconds).value_or(zero_network_time());
}

std::optional<DateTime> query_network_time(const Text& url, std::shared_ptr<HttpRequestObject>& object,
                                           std::optional<int> timeout_seconds) {
  return query(url, &object, timeout_seconds);
}

DateTime zero_network_time() { return datetime_add_hours(DateTime{}, 8); }

Text date_header_text(const Text& headers) {
  // Header names are case-insensitive: some front-ends send "date:". Only a
  // line's name counts, never a longer name or a value that ends in "Date:".
  // Untrimmed: the date reader skips the blank itself.
  std::size_t start = 0;
  while (start < headers.size()) {
    const std::size_t end = headers.find("\r\n", start);
    if (end == Text::npos) break;
    // A view into headers, not a copy; the value is copied into a Text only on return.
    const std::string_view line(headers.data() + start, end - start);
    // The first colon ends the name, so those in the time stay in the value: "Date: Sun, 06 Nov
    // 1994 08:49:37 GMT" yields everything from the blank before "Sun".
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && same_name(line.substr(0, colon), "Date"))
      return Text(line.substr(colon + 1));
    start = end + 2;
  }
  return {};
}

DateTime http_date_to_beijing_time(const Text& date_text) {
  return read_beijing_time(date_text).value_or(zero_network_time());
}
