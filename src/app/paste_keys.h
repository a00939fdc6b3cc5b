// The global paste keys: Ctrl+Alt+1, 2 and 3 copy the current person's name,
// ID card number or phone number as its 复制 button does and paste it into
// the program that has the focus; Ctrl+Alt+0 is done with the current person.
// The current person is worked out afresh from the window each time, so the
// buttons stay the one record of what has been used.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "window/window.h"

// The first group, 1..25, with a non-empty field whose copy button is still
// usable; 0 when there is none.
int current_group(const Window& window);

// The keys with the event names they run: 1, 2 and 3 for the fields in
// kFieldKeys' order, then 0 for the next person.
const std::vector<GlobalKey>& paste_keys();
// The digit of the key that pastes that field.
char paste_key_digit(std::string_view field_key);

// The caption of the line on page 配置 that lists the keys, with what
// registering them got.
Text paste_keys_note(const GlobalKeysResult& result);
std::string paste_keys_note_utf8(const GlobalKeysResult& result);

inline constexpr std::string_view kPasteKeysNote = "标签_全局键";

class PasteKeys {
public:
  // At start: registers the keys, writes the line on 配置, marks the current person.
  void start(Window& window);
  // Ctrl+Alt+1/2/3: the current person's field onto the clipboard and into
  // the focused program. Nothing pasted and a beep when the field is empty
  // or used, nobody is left, or the clipboard cannot be had.
  void paste_field(Window& window, std::string_view field_key);
  // Ctrl+Alt+0: the current person's remaining copy buttons greyed.
  void next_person(Window& window);
  // After any event: the mark follows the current person; when it moves and
  // follow_page is set, so does the page in front.
  void refresh(Window& window, bool follow_page);

private:
  int marked_ = -1;  // the group marked last; -1 before the first mark
};
