// Resident memory of the shown main window against a minimal Qt program that
// shows one empty QMainWindow, both on the offscreen platform, each in a
// fresh process. Run: build/bench/window_memory (prints both and the ratio).
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/events.h"
#include "app/qt/main_window.h"

namespace {

// Reads the number after the six characters of "VmRSS:", in KiB; -1 when there is no such line.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Keeps handling events for at least 300 ms, so that work queued by the first show is done before
// the memory is read.
void settle() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Runs in the child. The figure is read while the window still exists, and is the only thing
// printed, because the parent parses the whole output as one number.
int measure(const QString& what, int argc, char** argv) {
  QApplication app(argc, argv);
  if (what == "window") {
    MainWindow window(main_window_events());
    window.set_timer_period("时钟", 0);
    window.show();
    window.repaint();
    settle();
    std::printf("%ld\n", resident_kib());
  } else {
    QMainWindow window;
    window.resize(314, 671);
    window.show();
    window.repaint();
    settle();
    std::printf("%ld\n", resident_kib());
  }
  return 0;
}

// Gives -1 when the child cannot start or takes over 30 seconds, and 0 when its output is not a
// number.
long run_child(const char* self, const char* what) {
  QProcess p;
  p.start(QString::fromLocal8Bit(self), {QString::fromLatin1(what)});
  if (!p.waitForFinished(30000)) return -1;
  return p.readAllStandardOutput().trimmed().toLong();
}

}  // namespace

int main(int argc, char** argv) {
  // Set before any application object exists, and inherited by the children.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A child leaves here, before the QCoreApplication below, because measure makes its own
  // QApplication and a process may hold only one.
  if (argc == 2) return measure(QString::fromLatin1(argv[1]), argc, argv);
  QCoreApplication app(argc, argv);
  const long empty = run_child(argv[0], "empty");
  const long window = run_child(argv[0], "window");
  std::printf("resident memory, offscreen: empty QMainWindow %ld KiB, main window %ld KiB, ratio %.2f\n",
              empty, window, empty > 0 ? static_cast<double>(window) / empty : 0.0);
  return 0;
}
