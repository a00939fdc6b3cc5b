// Control identifiers of the Win32 main window: the layout's order, from a
// fixed base. A driver program that looks for a control from outside finds
// it by the same number.
#pragma once

#include <string_view>

#include "app/layout.h"

inline constexpr int kFirstControlId = 100;

// -1 when the layout has no control of that name.
inline int control_id(const WindowLayout& window_layout, std::string_view name) {
  const ControlDef* c = find_control(window_layout, name);
  return c == nullptr ? -1 : kFirstControlId + static_cast<int>(c - window_layout.controls.data());
}

// The Win32 main window's class name, for FindWindowW.
inline constexpr wchar_t kMainWindowClass[] = L"Lanqilu.MainWindow";
