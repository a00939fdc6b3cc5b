// A name server that never answers, for host names under ".hang.test": the
// lookup of such a name blocks (up to a minute, so that nothing outlives a
// test for long) and then fails; every other name goes to the C library's
// own getaddrinfo. Linked into a test program it stands in for the C
// library's; built as a module it is preloaded into the real program.
// When LANQILU_HANG_MARK names a file, a hanging lookup creates it first, so
// that a test knows the lookup is under way.
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/hanging_resolver.h"

namespace {

std::atomic<int> g_started{0};

constexpr char kSuffix[] = ".hang.test";

bool hangs(const char* node) {
  if (node == nullptr) return false;
  const std::size_t n = std::strlen(node), s = sizeof kSuffix - 1;
  return n > s && std::strcmp(node + n - s, kSuffix) == 0;
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

}  // namespace

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service,
                                                                  const addrinfo* hints, addrinfo** res) {
  if (hangs(node)) {
    ++g_started;
    if (const char* mark = std::getenv("LANQILU_HANG_MARK")) {
      const int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) close(fd);
    }
    timespec minute{60, 0};
    while (nanosleep(&minute, &minute) != 0) {
    }
    return EAI_AGAIN;
  }
  static const auto real = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real != nullptr ? real(node, service, hints, res) : EAI_SYSTEM;
}

int test_support::hanging_lookups_started() { return g_started.load(); }
