#include "web/curl_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>


namespace {

struct CurlHandles {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
};

// What every object shares: one cache of connections, DNS answers and TLS
// sessions, and a small pool of easy handles so that an object does not pay
// for a new handle each time. Objects may run on different threads (the
// clock's query runs off the GUI thread); the locks keep the sharing sound.
struct CurlShared {
  CURLSH* share = nullptr;
  std::mutex data_locks[CURL_LOCK_DATA_LAST];
  std::mutex pool_lock;
  std::vector<CurlHandles> pool;
  static constexpr std::size_t kPoolSize = 4;

  CurlShared() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
    share = curl_share_init();
    if (share == nullptr) return;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlShared::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlShared::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) static_cast<CurlShared*>(self)->data_locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) static_cast<CurlShared*>(self)->data_locks[data].unlock();
  }

  CurlHandles take_handles() {
    if (share == nullptr) return {};
    {
      std::lock_guard<std::mutex> guard(pool_lock);
      if (!pool.empty()) {
        CurlHandles h = pool.back();
        pool.pop_back();
        return h;
      }
    }
    CurlHandles h{curl_easy_init(), curl_multi_init()};
    if (h.easy == nullptr || h.multi == nullptr) {
      destroy(h);
      return {};
    }
    return h;
  }

  void give_back(CurlHandles h) {
    if (h.easy == nullptr) return;
    curl_easy_reset(h.easy);  // drops the last request's options and secrets
    {
      std::lock_guard<std::mutex> guard(pool_lock);
      if (pool.size() < kPoolSize) {
        pool.push_back(h);
        return;
      }
    }
    destroy(h);
  }

  static void destroy(CurlHandles h) {
    if (h.easy != nullptr) curl_easy_cleanup(h.easy);
    if (h.multi != nullptr) curl_multi_cleanup(h.multi);
  }
};

// Never destroyed: objects may outlive any static destructor order, and the
// cached connections simply close with the process.
CurlShared& curl_shared() {
  static CurlShared* shared = new CurlShared();
  return *shared;
}

struct Slist {
  curl_slist* list = nullptr;
  ~Slist() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) return false;
    list = grown;
    return true;
  }
};

using Clock = std::chrono::steady_clock;

// The limits of one exchange, from the object's four time-outs.
struct Limits {
  std::chrono::milliseconds resolve{0}, connect{0}, stall{0};  // 0: no limit
  std::optional<Clock::time_point> deadline;                   // the whole exchange
};

// Where an exchange stands, told by curl's callbacks. Each new connection
// (the first, or one after a redirect) goes through resolving (host names
// only) and connecting; a reused one goes straight to connected.
struct Received {
  enum class Phase { resolving, connecting, connected };

  std::string headers;  // the current response's header lines, CR LF ended
  std::size_t head_bytes = 0;  // of the current response head
  Bytes body;
  Phase phase = Phase::resolving;
  Clock::time_point phase_start = Clock::now();
  // Stall watch once connected: any byte moved resets it.
  Clock::time_point last_moved = phase_start;
  curl_off_t uploaded = 0;

  void enter(Phase p) {
    phase = p;
    phase_start = last_moved = Clock::now();
  }
  void moved() { last_moved = Clock::now(); }

  // When the current phase runs out; nullopt while it has no limit.
  std::optional<Clock::time_point> phase_deadline(const Limits& l) const {
    switch (phase) {
      case Phase::resolving:
        return l.resolve.count() > 0 ? std::optional(phase_start + l.resolve) : std::nullopt;
      case Phase::connecting:
        return l.connect.count() > 0 ? std::optional(phase_start + l.connect) : std::nullopt;
      case Phase::connected:
        return l.stall.count() > 0 ? std::optional(last_moved + l.stall) : std::nullopt;
    }
    return std::nullopt;
  }
};

int on_resolver_start(void*, void*, void* user) {
  static_cast<Received*>(user)->enter(Received::Phase::resolving);
  return 0;
}

// Called for every socket curl opens to connect; with several addresses tried
// one connect phase covers them all.
int on_socket(void* user, curl_socket_t, curlsocktype) {
  auto* r = static_cast<Received*>(user);
  if (r->phase != Received::Phase::connecting) r->enter(Received::Phase::connecting);
  return CURL_SOCKOPT_OK;
}

int on_connected(void* user, char*, char*, int, int) {
  static_cast<Received*>(user)->enter(Received::Phase::connected);
  return CURL_PREREQFUNC_OK;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  auto* r = static_cast<Received*>(user);
  if (ulnow != r->uploaded) {
    r->uploaded = ulnow;
    r->moved();
  }
  return 0;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  const size_t len = size * count;
  try {
    auto* r = static_cast<Received*>(user);
    r->moved();
    auto& headers = r->headers;
    std::string_view line(data, len);
    if (line.substr(0, 5) == "HTTP/") {
      // A new response begins (after a redirect or a 1xx): only the final
      // response's headers are kept.
      headers.clear();
      r->head_bytes = 0;
    }
    r->head_bytes += len;
    if (r->head_bytes > CurlRequestObject::kMaxHeadBytes) return 0;  // fails the transfer
    if (line.substr(0, 5) == "HTTP/") return len;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) return len;
    headers.append(line);
    headers.append("\r\n");
    return len;
  } catch (...) {
    return 0;  // ends the transfer as failed
  }
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  const size_t len = size * count;
  try {
    auto* r = static_cast<Received*>(user);
    r->moved();
    auto& body = r->body;
    body.insert(body.end(), reinterpret_cast<const std::uint8_t*>(data),
                reinterpret_cast<const std::uint8_t*>(data) + len);
    return len;
  } catch (...) {
    return 0;
  }
}

// Runs the transfer to its end, an abort, or a limit. The limits are ours,
// not curl's: curl counts name resolution and connecting against one limit,
// and its low-speed check measures once a second and cuts a slow but moving
// transfer at short limits.
template <typename Aborted>
CURLcode run_transfer(CURL* h, CURLM* multi, Received& received, const Limits& limits, const Aborted& aborted) {
  using namespace std::chrono;
  if (curl_multi_add_handle(multi, h) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_FAILED_INIT;
  while (!aborted()) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    if (running == 0) {
      int queued = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &queued))
        if (m->msg == CURLMSG_DONE && m->easy_handle == h) result = m->data.result;
      break;
    }
    long wait_ms = 1000;
    long curl_wants = -1;
    if (curl_multi_timeout(multi, &curl_wants) == CURLM_OK && curl_wants >= 0) wait_ms = std::min(wait_ms, curl_wants);
    const auto now = Clock::now();
    bool timed_out = false;
    for (const auto& until : {received.phase_deadline(limits), limits.deadline}) {
      if (!until) continue;
      const auto left = duration_cast<milliseconds>(*until - now).count();
      if (left <= 0) timed_out = true;
      wait_ms = std::min<long>(wait_ms, static_cast<long>(left) + 1);
    }
    if (timed_out) {
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    // abort() wakes this wait.
    if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait_ms), nullptr) != CURLM_OK) break;
  }
  if (aborted()) result = CURLE_ABORTED_BY_CALLBACK;
  curl_multi_remove_handle(multi, h);
  return result;
}

}  // namespace

std::shared_ptr<HttpRequestObject> create_http_request_object() {
  try {
    auto object = std::make_shared<CurlRequestObject>();
    if (!object->valid()) return nullptr;
    return object;
  } catch (...) {
    return nullptr;
  }
}

CurlRequestObject::CurlRequestObject() {
  const CurlHandles h = curl_shared().take_handles();
  handle_ = h.easy;
  multi_ = h.multi;
}

CurlRequestObject::~CurlRequestObject() {
  curl_shared().give_back({static_cast<CURL*>(handle_), static_cast<CURLM*>(multi_)});
}

void CurlRequestObject::cancel() {
  if (multi_ != nullptr) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

std::optional<TransportResponse> CurlRequestObject::perform(const PreparedRequest& request,
                                                           std::string_view body) {
  if (handle_ == nullptr) return std::nullopt;
  CURL* h = static_cast<CURL*>(handle_);
  curl_easy_reset(h);
  curl_easy_setopt(h, CURLOPT_SHARE, curl_shared().share);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Removing the handle during a name lookup then leaves the lookup thread
  // to end on its own instead of waiting for it: an abort or a lookup that
  // ran out of time returns at once, however long the name server is silent.
  curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Over HTTP/2 header names arrive in lower case, where readers of the
  // header block look for "Date:" and "Set-Cookie".
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  if (!ca_file_.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca_file_.c_str());

  // The method goes on the wire as named. POST and HEAD keep curl's own
  // handling so that a redirect after them behaves as a browser's would.
  if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (request.method == "GET" && body.empty()) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    if (request.method == "POST" || request.method == "PUT" || !body.empty()) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      // Never null: a null body would make curl read the body from a callback.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    }
    if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  // Headers: what was set, and nothing of curl's own beyond what HTTP needs.
  // Proxy-Authorization is kept apart so that it reaches the proxy only,
  // never the server, also through a tunnel.
  Slist server_headers, proxy_headers;
  bool has_accept = false, has_expect = false, has_content_type = false;
  for (const auto& [name, value] : request.headers) {
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    if (same_name(name, "Proxy-Authorization")) {
      if (!proxy_headers.add(line)) return std::nullopt;
      continue;
    }
    has_accept = has_accept || same_name(name, "Accept");
    has_expect = has_expect || same_name(name, "Expect");
    has_content_type = has_content_type || same_name(name, "Content-Type");
    if (!server_headers.add(line)) return std::nullopt;
  }
  if (!has_accept && !server_headers.add("Accept:")) return std::nullopt;
  if (!has_expect && !server_headers.add("Expect:")) return std::nullopt;
  if (!has_content_type && !server_headers.add("Content-Type:")) return std::nullopt;
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, server_headers.list);
  curl_easy_setopt(h, CURLOPT_PROXYHEADER, proxy_headers.list);
  curl_easy_setopt(h, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);

  // An empty proxy also keeps curl from reading one from the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, request.proxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  Limits limits;
  limits.resolve = std::chrono::milliseconds(request.resolve_ms);
  limits.connect = std::chrono::milliseconds(request.connect_ms);
  limits.stall = std::chrono::milliseconds(std::max(request.send_ms, request.receive_ms));
  limits.deadline = request.deadline;

  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);

  if (request.server_credentials.set) {
    curl_easy_setopt(h, CURLOPT_USERNAME, request.server_credentials.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, request.server_credentials.password.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
  }
  if (request.proxy_credentials.set) {
    curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, request.proxy_credentials.user.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, request.proxy_credentials.password.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  }

  Received received;
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &received);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(h, CURLOPT_RESOLVER_START_FUNCTION, &on_resolver_start);
  curl_easy_setopt(h, CURLOPT_RESOLVER_START_DATA, &received);
  curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &on_socket);
  curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, &received);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &on_connected);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &received);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &received);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  const CURLcode result = run_transfer(h, static_cast<CURLM*>(multi_), received, limits, [this] { return aborted(); });
  long code = 0;
  if (result == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  // The lists and the body die with this call: leave no pointer to them.
  curl_easy_reset(h);
  if (result != CURLE_OK) return std::nullopt;
  return TransportResponse{static_cast<int>(code), std::move(received.headers), std::move(received.body)};
}
