/*
 * Derives the Tab order, the DPI that fits the screen and a resized layout from WindowLayout data
 * alone, leaving the layout it is given unchanged. A control's page is found by following parent
 * names, because controls inside a group box or panel carry page -1 themselves. The order of the
 * controls in the layout carries through to the Tab order.
 */
#include "app/first_use.h"

#include <algorithm>

#include "window/record_groups.h"

namespace {

// The page a control lies on, through its parents; -1 outside the pages.
int page_of(const WindowLayout& window_layout, const ControlDef& c) {
  const ControlDef* at = &c;
  // For example, a box of group 11 climbs to its group box, then to 画板3, which holds page 2. The
  // depth limit ends the walk even if parent names form a loop.
  for (int depth = 0; at != nullptr && depth < 8; ++depth) {
    if (at->page >= 0) return at->page;
    if (at->parent.empty()) return -1;
    at = find_control(window_layout, at->parent);
  }
  return -1;
}

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Scales as the Windows build does: rounded to the nearest pixel.
int scaled(int pixels, int dpi) { return (pixels * dpi + 48) / 96; }

}  // namespace

std::vector<std::string> tab_order(const WindowLayout& window_layout) {
  std::vector<std::string> order;
  int pages = 0;
  for (const ControlDef& c : window_layout.controls)
    if (c.kind == ControlKind::tab_control) pages = static_cast<int>(c.tabs.size());
  for (int page = 0; page < pages; ++page) {
    std::vector<std::string> boxes, buttons;
    bool record_page = false;
    for (const ControlDef& c : window_layout.controls) {
      if (page_of(window_layout, c) != page) continue;
      // A group box marks a record page; 配置 has none and keeps its boxes and buttons interleaved
      // as laid out.
      if (c.kind == ControlKind::group_box) record_page = true;
      if (c.kind == ControlKind::edit_box) boxes.push_back(c.name);
      if (c.kind == ControlKind::edit_box || c.kind == ControlKind::button) buttons.push_back(c.name);
    }
    if (record_page) {
      // The people first, so that typing them in never lands on a button.
      order.insert(order.end(), boxes.begin(), boxes.end());
      for (const std::string& name : buttons)
        if (std::find(boxes.begin(), boxes.end(), name) == boxes.end()) order.push_back(name);
    } else {
      order.insert(order.end(), buttons.begin(), buttons.end());
    }
  }
  for (const ControlDef& c : window_layout.controls)
    if (c.kind == ControlKind::button && page_of(window_layout, c) < 0) order.push_back(c.name);
  // Check boxes lie on a page but were not gathered above, so each enters the order once, here.
  for (const ControlDef& c : window_layout.controls)
    if (c.kind == ControlKind::check_box) order.push_back(c.name);
  for (const ControlDef& c : window_layout.controls)
    if (c.kind == ControlKind::tab_control) order.push_back(c.name);
  return order;
}

int fitting_dpi(int monitor_dpi, const WindowLayout& window_layout, int frame_width, int frame_height,
                int work_width, int work_height) {
  auto fits = [&](int dpi) {
    return scaled(window_layout.client_width, dpi) + frame_width <= work_width &&
           scaled(window_layout.client_height, dpi) + frame_height <= work_height;
  };
  // With a 29-pixel frame and a work height of 600, 82 DPI gives 573 + 29 and 81 gives 566 + 29,
  // so height allows 81.
  int dpi = std::max(monitor_dpi, 48);
  while (dpi > 48 && !fits(dpi)) --dpi;
  return dpi;
}

WindowLayout scaled_layout(const WindowLayout& window_layout, double scale) {
  auto at = [scale](int pixels) { return static_cast<int>(pixels * scale + (pixels < 0 ? -0.5 : 0.5)); };
  WindowLayout out = window_layout;
  // Multiplied, so scaling an already scaled layout still measures against the nominal size.
  out.scale = window_layout.scale * scale;
  out.outer_width = at(window_layout.outer_width);
  out.outer_height = at(window_layout.outer_height);
  out.client_width = at(window_layout.client_width);
  out.client_height = at(window_layout.client_height);
  for (ControlDef& c : out.controls) {
    // Edges, not sizes, are rounded: neighbours stay neighbours.
    const int right = at(c.place.x + c.place.width), bottom = at(c.place.y + c.place.height);
    // Overwritten only after right and bottom were taken from the unscaled values. At 0.9, x 24
    // and width 264 become 22 to 259, so 237 wide, where rounding the width alone gives 238.
    c.place.x = at(c.place.x);
    c.place.y = at(c.place.y);
    c.place.width = right - c.place.x;
    c.place.height = bottom - c.place.y;
    c.font_pixels = at(c.font_pixels);
  }
  return out;
}

bool shows_whole_number(std::string_view edit_box) {
  // Only a group's own boxes: the setters on 配置 keep the normal font.
  return edit_box.rfind("编辑框", 0) == 0 && edit_box.rfind("编辑框_", 0) != 0 &&
         (ends_with(edit_box, "_身份证") || ends_with(edit_box, "_手机号"));
}
