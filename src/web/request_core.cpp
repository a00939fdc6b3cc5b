/*
 * Collects the settings of a request as UTF-8, then has the derived class's perform run the
 * exchange and stores what it returns. An open must succeed before credentials or headers are
 * taken or an exchange runs; time-outs, proxy and the redirect option carry over from one open to
 * the next. Refused input is dropped silently, and a failed exchange leaves status 0 with empty
 * headers and body.
 */
#include "web/request_core.h"

#include <algorithm>

#include "text/codepage.h"

bool holds_line_break_or_zero(std::string_view s) {
  // The explicit length keeps the zero byte in the set; a view made from the bare literal would
  // end before it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return c > 0x20 && c < 0x7F && std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) ==
                                       std::string_view::npos;
  });
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

void RequestCore::set_timeouts(int resolve_ms, int connect_ms, int send_ms, int receive_ms) {
  prepared_.resolve_ms = std::max(resolve_ms, 0);
  prepared_.connect_ms = std::max(connect_ms, 0);
  prepared_.send_ms = std::max(send_ms, 0);
  prepared_.receive_ms = std::max(receive_ms, 0);
}

void RequestCore::set_proxy(int setting, const Text& proxy) {
  if (setting == kProxySettingNamed) {
    std::string address = text_to_utf8(proxy);
    // A refused address leaves the former proxy in force, as does an unknown setting.
    if (holds_line_break_or_zero(address)) return;
    prepared_.proxy = std::move(address);
  } else if (setting == 0 || setting == 1) {
    prepared_.proxy.clear();
  }
}

void RequestCore::open(const Text& method, const Text& url, bool async) {
  // Reset ahead of the checks, so after a refused open a send does nothing instead of repeating
  // the previous request.
  opened_ = false;
  prepared_.headers.clear();
  prepared_.server_credentials = {};
  prepared_.proxy_credentials = {};
  clear_response();
  std::string m = text_to_utf8(method);
  std::string u = text_to_utf8(url);
  if (async || !is_token(m) || u.empty() || holds_line_break_or_zero(u)) return;
  prepared_.method = std::move(m);
  prepared_.url = std::move(u);
  opened_ = true;
}

void RequestCore::set_option(int option, int value) {
  if (option == kOptionFollowRedirects) prepared_.follow_redirects = value != 0;
}

void RequestCore::set_credentials(const Text& user, const Text& password, int target) {
  if (!opened_ || (target != 0 && target != 1)) return;
  PreparedRequest::Credentials& c = target == 0 ? prepared_.server_credentials : prepared_.proxy_credentials;
  c.user = text_to_utf8(user);
  c.password = text_to_utf8(password);
  c.set = true;
}

void RequestCore::set_request_header(const Text& name, const Text& value) {
  if (!opened_) return;
  std::string n = text_to_utf8(name);
  std::string v = text_to_utf8(value);
  if (n.empty() || n.find(':') != std::string::npos || holds_line_break_or_zero(n) ||
      holds_line_break_or_zero(v))
    return;
  for (auto& [set_name, set_value] : prepared_.headers) {
    // A repeated name replaces the value but keeps the first position and spelling: "Accept"
    // followed by "ACCEPT" leaves one entry, "Accept".
    if (same_name(set_name, n)) {
      set_value = std::move(v);
      return;
    }
  }
  prepared_.headers.emplace_back(std::move(n), std::move(v));
}

void RequestCore::send(const Text& body) { run(text_to_utf8(body)); }

void RequestCore::send(const Bytes& body) {
  run(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

void RequestCore::abort() {
  // Set before cancel, so that a transport woken by it already finds aborted() true. Nothing
  // clears the flag again: an aborted object runs no further exchange.
  aborted_ = true;
  cancel();
}

void RequestCore::clear_response() {
  body_.clear();
  headers_.clear();
  status_ = 0;
}

void RequestCore::run(std::string_view body) {
  clear_response();
  if (!opened_ || aborted()) return;
  const PreparedRequest& p = prepared_;
  if (p.resolve_ms > 0 && p.connect_ms > 0 && p.send_ms > 0 && p.receive_ms > 0) {
    // 0LL makes the sum 64-bit, as four large ints could overflow. Limits of 5000, 60000, 30000
    // and 30000 give a deadline 125 seconds from now, counted afresh for each send.
    const long long sum = 0LL + p.resolve_ms + p.connect_ms + p.send_ms + p.receive_ms;
    prepared_.deadline = PreparedRequest::Clock::now() + std::chrono::milliseconds(sum);
  } else {
    prepared_.deadline.reset();
  }
  std::optional<TransportResponse> response = perform(prepared_, body);
  // An abort that came while the answer was being taken still fails it.
  if (!response || aborted()) return;
  body_ = std::move(response->body);
  headers_ = utf8_to_text(response->headers);
  status_ = response->status;
}
