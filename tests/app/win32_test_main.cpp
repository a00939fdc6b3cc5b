// Runs the Win32 window tests with every message box answered at once.
#include <gtest/gtest.h>

#include "app/win32/main_window.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  set_message_box_answerer([](const std::wstring&, const std::wstring&) {});
  set_question_answerer([](const std::wstring&, const std::wstring&) { return true; });
  return RUN_ALL_TESTS();
}
