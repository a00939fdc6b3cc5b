// The global paste keys: Ctrl+Alt+1, 2 and 3 copy the marked person's name,
// ID card number or phone number as its 复制 button does and paste it into
// the program that has the focus; Ctrl+Alt+0 is done with the marked person.
//
// The marked person is the first group with a filled field whose three copy
// buttons are not all used; an empty field's button counts as unused until
// Ctrl+Alt+0 greys it, so a person without a phone stays marked after its
// name and ID. It is worked out afresh from the window each time, so the
// buttons stay the one record of what has been used.
//
// A person is finished by its last field or by Ctrl+Alt+0, and the next one
// starts only with a name or after Ctrl+Alt+0. So the keys remember which
// group the last paste served; right after that person became complete:
//   1      the newly marked person's name
//   2, 3   nothing and a beep: it may be a confirmation box of the finished
//          person's form
//   0      nothing (done is done); the served person is forgotten
// Otherwise 0 greys the marked person's remaining buttons.
//
//   keys (第一组 first)          what happens
//   1 2 3, no phone in 第一组   3 beeps, 第二组 untouched; then 0 marks 第二组
//   1 2 2                       the second 2 beeps; the ID stays on the clipboard
//   1 2 3 0 1                   0 changes nothing, 1 pastes 第二组's name
//   1 2 3 1                     第二组's name
//   1 2 3 2                     a beep, nothing of 第二组 used
//   1 2 3 0 0                   the second 0 skips 第二组, on purpose
//   0 held down                 one person, not one per repeat
//
// With one of this program's windows in front a key does nothing but beep,
// and a paste that could not be typed leaves its button usable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "window/window.h"

// The marked person: the first group, 1..25, with a non-empty field and a
// copy button still usable; 0 when there is none.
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
  // Ctrl+Alt+1/2/3: the marked person's field onto the clipboard and into
  // the focused program; its button greys once the Ctrl+V is typed. Nothing
  // pasted and a beep when the field is empty or used, nobody is left, the
  // person just finished is asked for again, one of our windows is in
  // front, or the clipboard cannot be had.
  void paste_field(Window& window, std::string_view field_key);
  // Ctrl+Alt+0: the marked person's remaining copy buttons greyed, unless
  // the last paste already finished that person.
  void next_person(Window& window);
  // After any event: the mark follows the current person; when it moves and
  // follow_page is set, so does the page in front.
  void refresh(Window& window, bool follow_page);
  // A click on a copy or restore button, or a load: the user chose by hand
  // who is done, so the last paste's person no longer counts.
  void forget_served() { served_ = 0; }

private:
  // True right after the person the last paste served became complete.
  bool served_just_finished(const Window& window) const;

  int marked_ = -1;  // the group marked last; -1 before the first mark
  int served_ = 0;   // the group the last paste key served; 0: none
};
