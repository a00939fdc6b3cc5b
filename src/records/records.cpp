#include "records/records.h"

// Placeholders until the record file is built.
Text record_file_path() { return {}; }
void load_records(Window&) {}
void save_records(Window&) {}
bool is_true_text(const Text& text) { return text == "\xD5\xE6"; }  // "真" in GBK
void store_remember_flag(Window&) {}
void load_if_remembered(Window&) {}
