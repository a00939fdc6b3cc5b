#include "app/paste_keys.h"

#include <iterator>
#include <string>

#include "text/codepage.h"
#include "window/record_groups.h"

namespace {

bool all_used(const Window& window, int group) {
  for (std::string_view key : kFieldKeys)
    if (window.button_enabled(copy_button_name(group, key))) return false;
  return true;
}

}  // namespace

int current_group(const Window& window) {
  for (int n = 1; n <= kGroupCount; ++n) {
    bool filled = false;
    for (std::string_view key : kFieldKeys) filled = filled || !window.edit_text(edit_box_name(n, key)).empty();
    if (filled && !all_used(window, n)) return n;
  }
  return 0;
}

const std::vector<GlobalKey>& paste_keys() {
  static const std::vector<GlobalKey> keys = {
      {'1', "热键_姓名"}, {'2', "热键_身份证"}, {'3', "热键_手机号"}, {'0', "热键_下一组"}};
  return keys;
}

char paste_key_digit(std::string_view field_key) {
  for (std::size_t i = 0; i < std::size(kFieldKeys); ++i)
    if (kFieldKeys[i] == field_key) return paste_keys()[i].digit;
  return '\0';
}

std::string paste_keys_note_utf8(const GlobalKeysResult& result) {
  std::string note = "全局键 Ctrl+Alt+1 姓名 2 身份证 3 手机号 0 下一组\n";
  switch (result.reach) {
    case GlobalKeysResult::Reach::nowhere:
      note += "Wayland 会话中不能使用全局键";
      break;
    case GlobalKeysResult::Reach::x11_programs_only:
      note += "Wayland 会话：全局键只在 X11 程序中有效";
      break;
    case GlobalKeysResult::Reach::everywhere:
      if (result.taken.empty()) {
        note += "在其他程序中按下，即粘贴当前一组";
      } else {
        for (std::size_t i = 0; i < result.taken.size(); ++i)
          note += (i == 0 ? "Ctrl+Alt+" : "、") + std::string(1, result.taken[i]);
        note += " 已被其他程序占用";
      }
      break;
  }
  return note;
}

Text paste_keys_note(const GlobalKeysResult& result) { return utf8_to_text(paste_keys_note_utf8(result)); }

void PasteKeys::start(Window& window) {
  window.set_label_text(kPasteKeysNote, paste_keys_note(window.register_global_keys(paste_keys())));
  // The first page stays in front at start, wherever the current person is.
  refresh(window, false);
}

bool PasteKeys::served_just_finished(const Window& window) const {
  return served_ != 0 && all_used(window, served_) && current_group(window) != served_;
}

void PasteKeys::paste_field(Window& window, std::string_view field_key) {
  // Our own window in front would take the Ctrl+V into its own boxes; a key
  // pressed while the last paste still waits for the keys to be let go
  // would grey a field that is never typed anywhere.
  if (window.own_window_in_front() || window.paste_waiting()) {
    window.beep();
    return;
  }
  // Right after a person was finished, only a name starts the next one.
  const bool next_not_started = served_just_finished(window) && field_key != kFieldKeys[0];
  const int n = next_not_started ? 0 : current_group(window);
  const std::string button = n == 0 ? std::string() : copy_button_name(n, field_key);
  // A used or empty field is skipped as a greyed button ignores a click.
  if (n == 0 || !window.button_enabled(button) || window.edit_text(edit_box_name(n, field_key)).empty() ||
      !window.set_clipboard_text(window.edit_text(edit_box_name(n, field_key)))) {
    window.beep();
    return;
  }
  // Counted only once typed: a paste that never reached the form leaves the
  // button usable for the next try.
  window.paste_into_focused_program([this, &window, n, button](bool typed) {
    if (!typed) {
      window.beep();
      return;
    }
    window.set_button_enabled(button, false);
    served_ = n;
    refresh(window, true);
  });
}

void PasteKeys::next_person(Window& window) {
  if (window.own_window_in_front() || window.paste_waiting()) {
    window.beep();
    return;
  }
  // Done is done: the last field already finished the person, and the next
  // one is marked; a 0 meant as "next" must not skip them.
  if (served_just_finished(window)) {
    served_ = 0;
    return;
  }
  served_ = 0;
  const int n = current_group(window);
  if (n == 0) {
    window.beep();
    return;
  }
  for (std::string_view key : kFieldKeys) window.set_button_enabled(copy_button_name(n, key), false);
  refresh(window, true);
}

void PasteKeys::refresh(Window& window, bool follow_page) {
  const int n = current_group(window);
  if (n == marked_) return;
  window.mark_current_group(n, follow_page && n != 0);
  marked_ = n;
}
