// The window procedures of the controls the main window builds beyond
// Windows' own: pages and panels (a class of ours), group boxes and edit
// boxes (Windows' classes, subclassed).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

// Pages and panels: a plain holder with a background of its own.
inline constexpr wchar_t kContainerClass[] = L"Lanqilu.Container";
bool register_container_class();
// The background a page or panel fills itself with; the dialog face without one.
void set_container_brush(HWND container, HBRUSH brush);

// Group boxes: filled with the dialog face, whatever lies behind them.
LRESULT CALLBACK group_box_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR);
// Offered every paste into an edit box with the clipboard's text first; true
// when it took the paste, and the box pastes nothing itself.
using PasteTaker = std::function<bool(HWND edit, const std::wstring& text)>;
// Edit boxes: a paste is offered to the PasteTaker whose address is the
// subclass's reference data (none when 0); left to the box, it keeps the
// clipboard's first line, within the typing limit.
LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR taker);
