// The platform-free rules behind a first use: the order Tab walks and the
// scale at which the whole window fits the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/first_use.h"
#include "app/layout.h"

namespace {

TEST(TabOrder, PeopleFirstThenTheirButtonsThenTheWindowsButtonsCheckBoxesAndStrip) {
  const WindowLayout& layout = main_window_layout();
  const std::vector<std::string> order = tab_order(layout);
  // 第一页: 姓名, 身份证, 手机号 of 第一组, then of 第二组, ...
  std::vector<std::string> people;
  for (int n = 1; n <= 5; ++n)
    for (const char* key : {"姓名", "身份证", "手机号"}) people.push_back(edit_box_name(n, key));
  ASSERT_GE(order.size(), 15u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 15), people);
  // ... then the page's 20 buttons, before 第二页's first box.
  EXPECT_EQ(order[15], restore_button_name(1));
  EXPECT_EQ(order[35], edit_box_name(6, "姓名"));
  // 配置 in reading order: the clock button, then each row's box and button.
  const auto clock = std::find(order.begin(), order.end(), "按钮_显示_关闭");
  ASSERT_NE(clock, order.end());
  EXPECT_EQ(*(clock + 1), "编辑框_第一页手机号");
  EXPECT_EQ(*(clock + 2), "按钮_第一页设置");
  const std::vector<std::string> last(order.end() - 5, order.end());
  EXPECT_EQ(last, (std::vector<std::string>{"按钮_保存配置", "按钮_读取配置", "选择框_记住配置", "选择框_窗口置顶",
                                            "高级选择夹1"}));
  // Every box, button and check box once, nothing else.
  std::set<std::string> focusable;
  for (const ControlDef& c : layout.controls)
    if (c.kind == ControlKind::edit_box || c.kind == ControlKind::button || c.kind == ControlKind::check_box ||
        c.kind == ControlKind::tab_control)
      focusable.insert(c.name);
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), focusable);
  EXPECT_EQ(order.size(), focusable.size());
}

// The layout's client area at a DPI, rounded as the Windows build scales.
int scaled(int pixels, int dpi) { return (pixels * dpi + 48) / 96; }

TEST(WindowFit, TheWindowShrinksJustEnoughForTheWorkAreaAndNotAtAllWhereItFits) {
  const WindowLayout& layout = main_window_layout();
  const struct {
    const char* what;
    int dpi, frame_width, frame_height, work_width, work_height;
    bool shrinks;
  } cases[] = {
      {"1280 x 1024 at 96 DPI, a 40 px task bar", 96, 6, 29, 1280, 984, false},
      {"1280 x 1024 at 144 DPI, a 40 px task bar", 144, 9, 44, 1280, 984, true},
      {"1920 x 1080 at 150 %, a 48 px task bar", 144, 22, 60, 1920, 1032, true},
      {"1920 x 1200 at 144 DPI", 144, 22, 60, 1920, 1160, false},
      {"2560 x 1440 at 200 %", 192, 30, 80, 2560, 1392, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int dpi = fitting_dpi(c.dpi, layout, c.frame_width, c.frame_height, c.work_width, c.work_height);
    const int height = scaled(layout.client_height, dpi) + c.frame_height;
    EXPECT_LE(height, c.work_height);
    EXPECT_LE(scaled(layout.client_width, dpi) + c.frame_width, c.work_width);
    if (c.shrinks) {
      EXPECT_LT(dpi, c.dpi);
      // Just enough: one step larger would not fit.
      EXPECT_GT(scaled(layout.client_height, dpi + 1) + c.frame_height, c.work_height);
    } else {
      EXPECT_EQ(dpi, c.dpi);
    }
    std::printf("%s: window %d px high at %d DPI in a work area %d px high\n", c.what, height, dpi, c.work_height);
  }
  // A screen too small for any scale keeps the window at half size.
  EXPECT_EQ(fitting_dpi(96, layout, 6, 29, 200, 200), 48);
}

TEST(NumberBoxes, OnlyTheGroupsIdCardAndPhoneBoxes) {
  for (const char* name : {"编辑框1_身份证", "编辑框25_手机号", "编辑框13_身份证"}) EXPECT_TRUE(shows_whole_number(name)) << name;
  for (const char* name : {"编辑框1_姓名", "编辑框_全部手机号", "编辑框_第一页手机号", "按钮1_身份证"})
    EXPECT_FALSE(shows_whole_number(name)) << name;
}

}  // namespace
