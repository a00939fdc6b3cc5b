// 岚栖录: start-up and the message loop.
#include <QApplication>
#include <QIcon>
#include <cstdio>

#include "app/events.h"
#include "app/qt/main_window.h"
#include "app/qt/platform.h"

int main(int argc, char** argv) {
  // Without a display Qt would abort with a backtrace; say it plainly instead.
  const std::string no_display = missing_display_message(argc > 0 ? argv[0] : "lanqilu");
  if (!no_display.empty()) {
    std::fprintf(stderr, "%s\n", no_display.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  QIcon icon;
  for (int size : {16, 32, 48, 256})
    icon.addFile(QStringLiteral(":/lanqilu/coin-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);

  MainWindow window(main_window_events());
  window.setWindowIcon(icon);
  window.start();
  return app.exec();
}
