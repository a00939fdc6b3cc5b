// The unsaved copy's rules on an in-memory window: when the copy is written
// and removed, what the question at start offers and what Yes and No do.
// The in-memory window runs no handler of its own, so a test tells the
// keeper of each change as the event table does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/unsaved_changes.h"
#include "records/records.h"
#include "support/loopback_server.h"
#include "support/memory_window.h"
#include "text/codepage.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class UnsavedChangesTest : public ::testing::Test {
protected:
  UnsavedChangesTest() : place(fs::path(dir.path()) / u8"信息.ini"), copy(unsaved_copy_path(place)), keeper(place) {}

  // A change as the user makes it: the box's text, then its event.
  void type(const char* box, const char* utf8) {
    window.set_edit_text(box, utf8_to_text(utf8));
    keeper.box_changed(window);
  }
  bool timer_running() const { return window.timer_period(kUnsavedCopyTimer) > 0; }
  // The timer runs out, as the window would tell a second later.
  void pause() {
    ASSERT_TRUE(timer_running());
    keeper.timer_ran_out(window);
    EXPECT_FALSE(timer_running());
  }
  RecordTexts texts_with(int group, int field, const char* utf8) {
    RecordTexts t = record_box_texts(window);
    t[record_box_index(group, field)] = utf8_to_text(utf8);
    return t;
  }

  test_support::TempDir dir;
  RecordFilePlace place;
  fs::path copy;
  test_support::MemoryWindow window;
  UnsavedChanges keeper;
};

TEST_F(UnsavedChangesTest, WrittenAfterThePauseWithTheBoxesOnlyAndOwnerOnly) {
  window.edits["编辑框1_姓名"] = utf8_to_text("张三");  // as loaded at start
  keeper.start(window);
  keeper.offer(window);
  EXPECT_TRUE(window.questions.empty());

  // Typing only restarts the timer; nothing is written while it runs.
  type("编辑框4_姓名", "李");
  type("编辑框4_姓名", "李四");
  window.set_button_enabled("按钮1_姓名", false);  // a copy button's state is not kept
  EXPECT_FALSE(fs::exists(copy));
  pause();
  const UnsavedCopy got = read_unsaved_copy(place);
  ASSERT_TRUE(got.texts.has_value());
  EXPECT_EQ(*got.texts, record_box_texts(window));
  // The record file's own format: the 25 groups, nothing else.
  const std::string bytes = read_file(copy);
  EXPECT_EQ(bytes.rfind(utf8_to_text("[第一组]\r\n姓名=张三\r\n"), 0), 0u);
  EXPECT_NE(bytes.find(utf8_to_text("[第四组]\r\n姓名=李四\r\n")), std::string::npos);
  EXPECT_EQ(bytes.find(utf8_to_text("配置")), std::string::npos);
  EXPECT_FALSE(fs::exists(place.file));  // 信息.ini is written only by a save
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(UnsavedChangesTest, RemovedWhenTheBoxesMatchTheFileAgain) {
  keeper.start(window);
  auto make_copy = [&] {
    type("编辑框4_姓名", "李四");
    pause();
    ASSERT_TRUE(fs::exists(copy));
  };

  // Typed back: the copy goes at the next pause.
  make_copy();
  type("编辑框4_姓名", "");
  pause();
  EXPECT_FALSE(fs::exists(copy));

  // A save that worked: what the file holds is what the boxes hold.
  make_copy();
  ASSERT_TRUE(save_records(window, place));
  keeper.matched_file(window);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(timer_running());

  // A load that worked, also while the timer still runs.
  type("编辑框5_姓名", "王五");
  pause();
  ASSERT_TRUE(fs::exists(copy));
  type("编辑框5_姓名", "王五五");
  ASSERT_TRUE(load_records(window, place));
  keeper.matched_file(window);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(timer_running());
  EXPECT_EQ(text_to_utf8(window.edit_text("编辑框4_姓名")), "李四");

  // The saved text is the new measure: typing it back after other changes
  // removes the copy, typing the old empty box does not.
  type("编辑框4_姓名", "");
  pause();
  EXPECT_TRUE(fs::exists(copy));
  type("编辑框4_姓名", "李四");
  pause();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(UnsavedChangesTest, ClosingWritesACopyStillDueAndNothingElse) {
  keeper.start(window);
  keeper.closing(window);  // nothing typed
  EXPECT_FALSE(fs::exists(copy));

  type("编辑框4_姓名", "李四");
  keeper.closing(window);  // Esc within the second
  const UnsavedCopy got = read_unsaved_copy(place);
  ASSERT_TRUE(got.texts.has_value());
  EXPECT_EQ(text_to_utf8((*got.texts)[record_box_index(4, 0)]), "李四");
  EXPECT_FALSE(timer_running());

  // Before start (no remembered load yet) nothing is weighed or written.
  test_support::MemoryWindow other;
  UnsavedChanges idle(place);
  fs::remove(copy);
  other.set_edit_text("编辑框4_姓名", utf8_to_text("李四"));
  idle.box_changed(other);
  idle.closing(other);
  EXPECT_EQ(other.timer_period(kUnsavedCopyTimer), 0);
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(UnsavedChangesTest, TheQuestionNamesTheChangedGroupsAndYesFillsThem) {
  window.edits["编辑框1_姓名"] = utf8_to_text("张三");
  write_unsaved_copy(place, [&] {
    RecordTexts t = texts_with(4, 0, "李四");
    t[record_box_index(5, 2)] = utf8_to_text("13900000005");
    return t;
  }());
  write_file(place.file, "[第一组]\r\n姓名=张三\r\n");
  keeper.start(window);
  keeper.offer(window);
  ASSERT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(text_to_utf8(window.questions[0].text), "上次关闭前有未保存的修改（第四组、第五组），是否恢复？");
  EXPECT_EQ(text_to_utf8(window.questions[0].caption), "询问：");
  EXPECT_EQ(text_to_utf8(window.edit_text("编辑框4_姓名")), "李四");
  EXPECT_EQ(text_to_utf8(window.edit_text("编辑框5_手机号")), "13900000005");
  EXPECT_EQ(text_to_utf8(window.edit_text("编辑框1_姓名")), "张三");
  // Nothing goes to 信息.ini until a save; the copy stays, as the boxes
  // still differ from the file, and is not written again for nothing.
  EXPECT_EQ(read_file(place.file), "[第一组]\r\n姓名=张三\r\n");
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_FALSE(timer_running());
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(UnsavedChangesTest, NoRemovesTheCopyAndLeavesTheBoxes) {
  write_unsaved_copy(place, texts_with(25, 1, "110101199001011234"));
  window.answers = {false};
  keeper.start(window);
  keeper.offer(window);
  ASSERT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(text_to_utf8(window.questions[0].text), "上次关闭前有未保存的修改（第二十五组），是否恢复？");
  EXPECT_EQ(window.edit_text("编辑框25_身份证"), Text{});
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(UnsavedChangesTest, ACopyThatChangesNothingGoesWithoutAQuestion) {
  window.edits["编辑框1_姓名"] = utf8_to_text("张三");
  write_unsaved_copy(place, record_box_texts(window));
  keeper.start(window);
  keeper.offer(window);
  EXPECT_TRUE(window.questions.empty());
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(UnsavedChangesTest, ACopyThatCannotBeReadIsKeptUnaskedAndNeverOverwritten) {
  // Lacking 74 of the 75 keys, so not one this program wrote whole; and a
  // folder where the file should be.
  const std::string not_whole = "[第四组]\r\n姓名=李四\r\n";
  for (bool folder : {false, true}) {
    test_support::MemoryWindow w;
    UnsavedChanges k(place);
    if (folder) {
      fs::remove(copy);
      fs::create_directory(copy);
      write_file(copy / "inside", not_whole);
    } else {
      write_file(copy, not_whole);
    }
    k.start(w);
    k.offer(w);
    EXPECT_TRUE(w.questions.empty());
    w.set_edit_text("编辑框4_姓名", utf8_to_text("赵六"));
    k.box_changed(w);
    k.timer_ran_out(w);
    k.closing(w);
    EXPECT_EQ(read_file(folder ? copy / "inside" : copy), not_whole) << folder;
    EXPECT_TRUE(w.messages.empty());
  }
}

TEST_F(UnsavedChangesTest, ACopyThatCannotBeWrittenIsToldOnceAndNeverAtClose) {
  const RecordFilePlace nowhere(fs::path(dir.path()) / "missing folder" / u8"信息.ini");
  UnsavedChanges k(nowhere);
  k.start(window);
  window.set_edit_text("编辑框4_姓名", utf8_to_text("李四"));
  k.box_changed(window);
  k.closing(window);
  EXPECT_TRUE(window.messages.empty());
  for (const char* typed : {"李四四", "李四四四"}) {
    window.set_edit_text("编辑框4_姓名", utf8_to_text(typed));
    k.box_changed(window);
    k.timer_ran_out(window);
  }
  ASSERT_EQ(window.messages.size(), 1u);
  const std::string told = text_to_utf8(window.messages[0].text);
  EXPECT_EQ(told.rfind("未保存的修改无法备份，无法写入文件：\n", 0), 0u) << told;
  EXPECT_NE(told.find(".信息.ini.unsaved\n原因：文件所在的文件夹不存在。"), std::string::npos) << told;
  EXPECT_EQ(text_to_utf8(window.messages[0].caption), "错误：");
}

}  // namespace
