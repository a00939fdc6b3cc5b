// Rules both windows follow so that a first use goes right: the order Tab
// walks, the scale at which the whole window fits the screen, and which
// boxes must show their whole number. Plain functions on the layout data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/layout.h"

// The controls Tab visits, in order: on each record page the groups' boxes
// (姓名, 身份证, 手机号 of one group, then the next group's), then the page's
// buttons; on 配置 its controls in reading order; then the buttons outside
// the pages, the check boxes, and the tab strip last. Controls of pages not
// in front are passed over by the windows, as hidden controls are.
std::vector<std::string> tab_order(const WindowLayout& window_layout);

// The largest DPI, not above the monitor's, at which the window (the layout's
// client area scaled as MulDiv(pixels, dpi, 96) does, plus a frame of the
// given size) fits the work area. At least 48: a screen that small gets the
// window at half size and keeps its title bar on screen.
int fitting_dpi(int monitor_dpi, const WindowLayout& window_layout, int frame_width, int frame_height,
                int work_width, int work_height);

// The layout drawn at a scale: places, sizes and fonts rounded to pixels.
WindowLayout scaled_layout(const WindowLayout& window_layout, double scale);

// The boxes that hold an ID card or phone number of a record group: they must
// show every character of the longest number they take.
bool shows_whole_number(std::string_view edit_box);
// The widest text such a box must show whole.
inline constexpr std::string_view kWidestIdCardNumber = "88888888888888888X";
// The smallest pixel size such a box's font may take, for the normal size of
// the window's font: three quarters of it (9 px at the normal 12 px of 96
// DPI), below which the digits are too small to check by eye. A number that
// does not fit at this size scrolls rather than shrink further.
constexpr int number_font_floor(int normal_pixels) { return (normal_pixels * 3 + 2) / 4; }
