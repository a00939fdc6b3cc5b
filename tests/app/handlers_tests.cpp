// The handlers on an in-memory window: what they do does not depend on the
// toolkit that draws the window.
#include <gtest/gtest.h>

#include "app/handlers.h"
#include "support/memory_window.h"

namespace {

TEST(CopyHandler, GreysTheButtonOnlyOnceTheFieldIsOnTheClipboard) {
  test_support::MemoryWindow w;
  w.edits["编辑框9_身份证"] = "110101199003070011";
  w.clipboard = "stale";

  // Another program holds the clipboard: the button stays usable, so that
  // the user sees the field was not copied and clicks again.
  w.clipboard_fails = true;
  copy_field(w, 9, "身份证");
  EXPECT_EQ(w.clipboard, "stale");
  EXPECT_TRUE(w.button_enabled("按钮9_身份证"));

  w.clipboard_fails = false;
  copy_field(w, 9, "身份证");
  EXPECT_EQ(w.clipboard, "110101199003070011");
  EXPECT_FALSE(w.button_enabled("按钮9_身份证"));
  EXPECT_TRUE(w.button_enabled("按钮9_姓名"));
}

}  // namespace
