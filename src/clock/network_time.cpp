#include "clock/network_time.h"

#include "clock/http_date.h"
#include "text/extract.h"
#include "web/web_request.h"

DateTime fetch_network_time(const Text& url) {
  Text headers;
  WebRequestOptions options;
  options.url = url;
  options.method = 2;  // HEAD: only the status line and headers travel
  options.response_headers = &headers;
  web_request(options);
  return http_date_to_beijing_time(date_header_text(headers));
}

Text date_header_text(const Text& headers) {
  // Case-sensitive, and untrimmed: the date reader skips the blank itself.
  return text_between(headers, "Date:", "\r\n", 0, false);
}

DateTime http_date_to_beijing_time(const Text& date_text) {
  SystemTime record{};
  internet_time_to_system_time(date_text, record);
  const DateTime t = make_datetime(
      static_cast<std::int16_t>(record.wYear), static_cast<std::int16_t>(record.wMonth),
      static_cast<std::int16_t>(record.wDay), static_cast<std::int16_t>(record.wHour),
      static_cast<std::int16_t>(record.wMinute), static_cast<std::int16_t>(record.wSecond));
  return datetime_add_hours(t, 8);
}
