// The few socket calls the loopback server needs, the same on POSIX and on
// Winsock, so the server's code reads alike on both.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

namespace test_support {
using NativeSocket = SOCKET;
using socklen_t = int;
// Winsock raises no SIGPIPE, so the flag is zero and one send call can pass it in both builds.
inline constexpr int kNoSigPipe = 0;
// Winsock wants one start per process before any call.
inline void start_sockets() {
  static std::once_flag once;
  // Callers on other threads wait here until the first start has finished.
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}
inline int open_socket() {
  start_sockets();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // SOCKET is unsigned, so INVALID_SOCKET is mapped to -1 and callers can test for failure as on
  // POSIX.
  return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}
inline void close_socket(int fd) { ::closesocket(static_cast<SOCKET>(fd)); }
inline int poll_sockets(WSAPOLLFD* p, unsigned n, int ms) { return ::WSAPoll(p, n, ms); }
inline bool interrupted() { return false; }
// A receive that runs into SO_RCVTIMEO fails with WSAETIMEDOUT here, but with EAGAIN or
// EWOULDBLOCK on POSIX.
inline bool would_block() { return WSAGetLastError() == WSAETIMEDOUT || WSAGetLastError() == WSAEWOULDBLOCK; }
inline void set_receive_timeout(int fd, int ms) {
  const DWORD t = static_cast<DWORD>(ms);
  setsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&t), sizeof t);
}
inline void set_int_option(int fd, int level, int name, int value) {
  setsockopt(static_cast<SOCKET>(fd), level, name, reinterpret_cast<const char*>(&value), sizeof value);
}
}  // namespace test_support

#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace test_support {
using NativeSocket = int;
// With this flag, a send to a peer that has closed fails with EPIPE instead of raising a signal
// that would end the process.
inline constexpr int kNoSigPipe = MSG_NOSIGNAL;
inline int open_socket() { return ::socket(AF_INET, SOCK_STREAM, 0); }
inline void close_socket(int fd) { ::close(fd); }
inline int poll_sockets(pollfd* p, unsigned n, int ms) { return ::poll(p, n, ms); }
// Ask right after the failed call, because a later call may overwrite errno.
inline bool interrupted() { return errno == EINTR; }
inline bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
inline void set_receive_timeout(int fd, int ms) {
  // The whole wait goes into the microseconds field, so 200 ms becomes 200000. That field must
  // stay below 1000000, so ms must be below 1000.
  timeval tv{0, ms * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}
inline void set_int_option(int fd, int level, int name, int value) {
  setsockopt(fd, level, name, &value, sizeof value);
}
}  // namespace test_support
#endif

namespace test_support {
inline NativeSocket native(int fd) { return static_cast<NativeSocket>(fd); }
}  // namespace test_support
