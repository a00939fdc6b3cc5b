// The record file 信息.ini beside the program, and the remembered flag.
#pragma once

#include <filesystem>

#include "window/window.h"
#include "text/text.h"

// The program directory joined with 信息.ini.
Text record_file_path();

// Fills the 75 group edit boxes from the record file.
void load_records(Window& window);
// Rewrites the record file from the 75 group edit boxes.
void save_records(Window& window);

bool is_true_text(const Text& text);
// Click handler of 选择框_记住配置: the box has already changed its state.
void store_remember_flag(Window& window);
// Start-up step: ticks the box and loads the records unless the stored flag is false.
void load_if_remembered(Window& window);

// The same, on the record file at file (a path in the file system's own
// encoding) instead of the one beside the program.
void load_records(Window& window, const std::filesystem::path& file);
void save_records(Window& window, const std::filesystem::path& file);
void store_remember_flag(Window& window, const std::filesystem::path& file);
void load_if_remembered(Window& window, const std::filesystem::path& file);
