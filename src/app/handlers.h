// What the main window does on its events: start, copy and restore, the
// phone setters, on top. Each handler reaches the window only through Window.
#pragma once

#include <string_view>
#include "window/window.h"

// Creation handler: greets, loads remembered records, focuses the all-pages
// phone box. Runs once, after every control exists and before the window is shown.
void on_window_created(Window& window);

// The greeting shown at start.
Text greeting_text();
Text greeting_caption();

// Copy button of a group's field: the field's text onto the clipboard, then,
// once it is there, this button greyed out.
void copy_field(Window& window, int group, std::string_view field_key);
// Restore button: the group's three copy buttons usable again.
void restore_group(Window& window, int group);
// 全部恢复 on 配置, for a second bank the same day: after a Yes to the
// question, every group's copy buttons usable again. The greyed buttons are
// the one record of who is done, so a stray click must not lose it. True
// when they were restored.
bool restore_all_groups(Window& window);
inline constexpr std::string_view kRestoreAllButton = "按钮_全部恢复";

// Phone setter: the source box's text into the phone boxes of groups
// first..last, exactly as it reads.
void fill_phones(Window& window, std::string_view source_box, int first_group, int last_group);

// Click on 选择框_窗口置顶: the box has already changed its state.
void on_topmost_clicked(Window& window);
