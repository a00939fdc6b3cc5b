#include "app/qt/platform.h"

#include <QWidget>
#include <QWindow>
#include <cstdlib>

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
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0')
    return std::string("The display ") + display +
           " does not answer; to run the program on a virtual screen, use: xvfb-run -a " + program;
  return std::string("There is no display to show the window on; to run it on a virtual screen, use: xvfb-run -a ") +
         program;
}
