#include "app/handlers.h"

#include "app/layout.h"
#include "records/records.h"
#include "text/codepage.h"

Text greeting_text() {
  return utf8_to_text("希望本软件能提高您预约纪念币的成功率，感谢您的使用。");
}
Text greeting_caption() { return utf8_to_text("信息："); }

void on_window_created(Window& window) {
  window.show_message_box(greeting_text(), greeting_caption());
  load_if_remembered(window);
  window.set_focus("编辑框_全部手机号");
}

void copy_field(Window& window, int group, std::string_view field_key) {
  // Greyed out only once the field is really on the clipboard: a button that
  // stays usable tells the user to click again, where a greyed one over a
  // stale clipboard would have the wrong text pasted into the form.
  if (window.set_clipboard_text(window.edit_text(edit_box_name(group, field_key))))
    window.set_button_enabled(copy_button_name(group, field_key), false);
}

void restore_group(Window& window, int group) {
  for (std::string_view key : kFieldKeys) window.set_button_enabled(copy_button_name(group, key), true);
}

bool restore_all_groups(Window& window) {
  const Text question = utf8_to_text(
      "恢复第一组到第二十五组的全部复制按钮吗？\n\n"
      "灰色的复制按钮记着哪些人已经办过；恢复后，这个记录就没有了，全局键从第一个人重新开始。");
  if (!window.ask_yes_no(question, utf8_to_text("全部恢复"))) return false;
  for (int n = 1; n <= kGroupCount; ++n) restore_group(window, n);
  return true;
}

void fill_phones(Window& window, std::string_view source_box, int first_group, int last_group) {
  for (int n = first_group; n <= last_group; ++n)
    window.set_edit_text(edit_box_name(n, "手机号"), window.edit_text(source_box));
}

void on_topmost_clicked(Window& window) {
  window.set_window_topmost(window.check_box_ticked("选择框_窗口置顶"));
}
