#include "app/qt/platform.h"

#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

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
  if (!unset("DISPLAY") || !unset("WAYLAND_DISPLAY")) return {};
  return std::string("There is no display to show the window on; to run it on a virtual screen, use: xvfb-run -a ") +
         program;
}
