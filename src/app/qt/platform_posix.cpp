#include "app/qt/platform.h"

#include <QWidget>
#include <QWindow>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// For a local X display (":N" or "unix:N"), whether its socket answers; other
// forms are taken as reachable and left to the toolkit.
bool local_display_answers(std::string_view display) {
  if (display.rfind("unix:", 0) == 0) display.remove_prefix(4);
  if (display.empty() || display[0] != ':') return true;
  std::string number(display.substr(1));
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return true;
  const std::string path = "/tmp/.X11-unix/X" + number;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return true;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

void apply_window_topmost(QWidget* window, bool on) {
  Qt::WindowFlags flags = window->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  if (QWindow* handle = window->windowHandle()) {
    // QWidget::setWindowFlags would re-create the native window and hide it.
    // Telling the platform window alone changes the window manager's "above"
    // state in place, so the window keeps its place, size and visibility.
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
  } else {
    window->setWindowFlags(flags);
  }
  if (on) {
    window->raise();
    window->activateWindow();
  }
}

std::string missing_display_message(const char* program) {
  auto unset = [](const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr || *v == '\0';
  };
  // A platform chosen explicitly (offscreen, vnc, ...) needs no display.
  if (!unset("QT_QPA_PLATFORM")) return {};
  if (!unset("WAYLAND_DISPLAY")) return {};
  if (!unset("DISPLAY") && local_display_answers(std::getenv("DISPLAY"))) return {};
  if (!unset("DISPLAY"))
    return std::string("The display ") + std::getenv("DISPLAY") +
           " does not answer; to run the program on a virtual screen, use: xvfb-run -a " + program;
  return std::string("There is no display to show the window on; to run it on a virtual screen, use: xvfb-run -a ") +
         program;
}
