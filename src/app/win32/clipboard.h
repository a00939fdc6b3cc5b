// The clipboard's text, both ways. Another program (a clipboard manager,
// remote desktop) may hold the clipboard for a moment: both ways try again
// for about 100 ms before they give up.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// Nothing when the clipboard holds no text (an image) or stays taken.
std::optional<std::wstring> clipboard_text(HWND owner);
// False when the clipboard stays taken or refuses the text.
bool put_clipboard_text(HWND owner, std::wstring_view text);
