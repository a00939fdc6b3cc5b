// 岚栖录: start-up and the message loop.
#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/events.h"
#include "app/first_use.h"
#include "app/qt/main_window.h"
#include "app/qt/platform.h"

namespace {

// The toolkit finds the display its own way (an abstract socket, a socket
// file, TCP), so only it can tell that there is none; when it cannot connect it
// aborts with a backtrace. While the application object is being made, this
// handler turns that failure into one plain sentence and exit code 1.
std::string g_no_display;
bool g_connect_failed = false;
QtMessageHandler g_previous = nullptr;

void start_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const QLatin1String category(context.category != nullptr ? context.category : "");
  if (category == QLatin1String("qt.qpa.xcb") && message.startsWith(QLatin1String("could not connect to display")))
    g_connect_failed = true;
  if (g_connect_failed && !g_no_display.empty()) {
    if (type == QtFatalMsg) {
      std::fprintf(stderr, "%s\n", g_no_display.c_str());
      std::_Exit(1);
    }
    // The platform plugin's own account of the failure that follows.
    if (category.startsWith(QLatin1String("qt.qpa"))) return;
  }
  if (g_previous != nullptr) g_previous(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  g_no_display = missing_display_message(argc > 0 ? argv[0] : "lanqilu");
  g_previous = qInstallMessageHandler(start_message_handler);
  QApplication app(argc, argv);
  qInstallMessageHandler(g_previous);
  // Qt's own words (the buttons of a message box) in the user's language.
  QTranslator qt_words;
  if (qt_words.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qt_words);
  // Lets the desktop match the window with the installed menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("lanqilu"));

  QIcon icon;
  for (int size : {16, 32, 48, 256})
    icon.addFile(QStringLiteral(":/lanqilu/coin-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);

  // At the screen's scale a window too tall for what the panels leave is
  // drawn just small enough to fit; elsewhere at its own size.
  const WindowLayout& nominal = main_window_layout();
  WindowLayout fitted = nominal;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    const int dpi = fitting_dpi(96, nominal, nominal.outer_width - nominal.client_width,
                                nominal.outer_height - nominal.client_height, area.width(), area.height());
    if (dpi < 96) fitted = scaled_layout(nominal, dpi / 96.0);
  }
  MainWindow window(main_window_events(), fitted);
  window.setWindowIcon(icon);
  window.start();
  return app.exec();
}
