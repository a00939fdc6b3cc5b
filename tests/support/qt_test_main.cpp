// Runs the window tests inside one QApplication, on the offscreen platform
// unless another is asked for, with the greeting answered at once.
#include <gtest/gtest.h>
#include <QApplication>

#include "app/qt/main_window.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  set_message_box_answerer([](const QString&, const QString&) {});
  set_question_answerer([](const QString&, const QString&) { return true; });
  return RUN_ALL_TESTS();
}
