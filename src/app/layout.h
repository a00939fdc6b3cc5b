// The tree of controls of the main window as plain data: names, kinds,
// parents, places, captions and the few properties that matter. The Qt window
// only turns it into widgets; tests read it without a screen.
#pragma once

#include "window/record_groups.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ControlKind {
  tab_control,
  panel,
  group_box,
  label,
  transparent_label,
  edit_box,
  button,
  check_box,
  status_bar,
  timer,
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The background of an edit box marked for a mistyped number: soft enough
// to leave every text readable, clear enough to be seen at a glance.
inline constexpr Rgb kMarkedBackground{255, 228, 225};

struct Place {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

struct ControlDef {
  std::string name;  // UTF-8; unique within the window
  ControlKind kind = ControlKind::label;
  // Name of the parent control; empty for the main window's client area.
  std::string parent;
  // For controls whose parent is the tab control: the page (0 = 第一页) they
  // lie on. -1 otherwise.
  int page = -1;
  // Relative to the parent; for children of the tab control in the tab
  // control's coordinates (pages begin kTabPageTop below its top edge).
  Place place;
  std::string caption;            // UTF-8
  std::vector<std::string> tabs;  // tab control only: the page captions
  // Limit for typed and pasted text, in characters; 0 for none. Text the
  // program writes is never cut to it.
  int max_length = 0;
  bool centred = false;  // edit boxes: text alignment
  std::optional<Rgb> text_colour;
  std::optional<Rgb> background;
  // Preferred font family (empty: the default GUI font) and its pixel height.
  std::string font_family;
  int font_pixels = 0;
  int timer_period_ms = 0;      // timer only
  bool timer_precise = false;   // timer only: aimed at a moment, so fired to the millisecond
  std::string accessible_name;  // what a screen reader says, when the caption is not enough
  std::string tooltip;          // shown when the pointer rests on the control; empty for none
};

// Distance from the tab control's top edge to the top of its pages.
inline constexpr int kTabPageTop = 22;

struct WindowLayout {
  std::string caption;
  int outer_width = 0, outer_height = 0;
  // The client area the layout fills; with a frame of the usual Windows
  // metrics (3 px borders, 26 px title bar) it gives the outer size above.
  int client_width = 0, client_height = 0;
  // Controls in creation order: a parent comes before its children, and of
  // two overlapping siblings the later one lies on top.
  std::vector<ControlDef> controls;
  // The size of this layout against the nominal one (places and fonts are
  // already scaled); less than 1 where the screen cannot hold the window.
  double scale = 1.0;
};

const WindowLayout& main_window_layout();
const ControlDef* find_control(const WindowLayout& window_layout, std::string_view name);

std::string page_caption(int page);  // 0..5: 第一页 … 配置
