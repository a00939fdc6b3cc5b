// The leak check must see leaks in the program's own event handlers. Qt calls
// every click, tick and paste handler, so a suppression that names a Qt
// library rather than one of its functions would hide them all. This clicks a
// button whose handler leaks on purpose, in a child process, and expects the
// leak report; it is built only with the sanitizers.
#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "app/events.h"
#include "app/qt/main_window.h"
#include "window/record_groups.h"

namespace {

[[gnu::noinline]] void leaking_click_handler() {
  int* lost = new int[16]{1};
  // Keeps the allocation from being optimised away; the pointer is then lost.
  asm volatile("" : : "r"(lost) : "memory");
}

void click_the_leaking_button_and_exit() {
  MainWindow window(main_window_events());
  window.set_timer_period("时钟", 0);
  auto* button = qobject_cast<QPushButton*>(window.control(copy_button_name(1, kFieldKeys[0])));
  if (button == nullptr) std::exit(2);
  button->setEnabled(true);
  QObject::connect(button, &QPushButton::clicked, [] { leaking_click_handler(); });
  QTest::mouseClick(button, Qt::LeftButton);
  std::exit(0);  // the leak check runs at exit
}

TEST(LeakCheck, ReportsALeakInAClickHandler) {
  // A fresh process that runs only this, with the suppressions ./test uses.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("LSAN_OPTIONS", "suppressions=" LANQILU_LSAN_SUPPRESSIONS ":exitcode=23", 1);
  EXPECT_EXIT(click_the_leaking_button_and_exit(), testing::ExitedWithCode(23),
              "detected memory leaks.*leaking_click_handler");
}

}  // namespace
