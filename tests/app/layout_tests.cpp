// The tree of controls: as data, and as the widgets the Qt window makes of it.
#include <gtest/gtest.h>

#include <type_traits>
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <map>

#include "app/events.h"
#include "app/layout.h"
#include "app/qt/main_window.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

TEST(LayoutData, EveryNamedControlIsThereOnceWithItsKind) {
  const WindowLayout& window_layout = main_window_layout();
  std::map<ControlKind, int> kinds;
  std::map<std::string, int> names;
  for (const ControlDef& c : window_layout.controls) {
    ++kinds[c.kind];
    ++names[c.name];
    if (!c.parent.empty()) {
      const ControlDef* parent = find_control(window_layout, c.parent);
      ASSERT_NE(parent, nullptr) << c.name;
      // Parents come first, so the window can be built in one pass.
      EXPECT_LT(parent - window_layout.controls.data(), &c - window_layout.controls.data()) << c.name;
    }
  }
  for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
  EXPECT_EQ(kinds[ControlKind::edit_box], 81);
  EXPECT_EQ(kinds[ControlKind::button], 25 * 4 + 6 + 1 + 2 + 1);
  EXPECT_EQ(kinds[ControlKind::group_box], 25);
  EXPECT_EQ(kinds[ControlKind::label], 75 + 1);  // the groups' 75, and the global keys' line
  EXPECT_EQ(kinds[ControlKind::transparent_label], 7);
  EXPECT_EQ(kinds[ControlKind::panel], 5);
  EXPECT_EQ(kinds[ControlKind::check_box], 2);
  EXPECT_EQ(find_control(window_layout, "时钟")->timer_period_ms, 900);
  EXPECT_EQ(find_control(window_layout, "标签75")->parent, "分组框25");
}

TEST(LayoutData, GlobalKeysLineFitsTheFreeBandAndCopyButtonsNameTheirKeys) {
  const WindowLayout& window_layout = main_window_layout();
  const ControlDef* line = find_control(window_layout, "标签_全局键");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->page, 5);
  // Between the last phone setter row and the information text, which stay put.
  const Place above = find_control(window_layout, "透明标签6")->place;
  const Place below = find_control(window_layout, "透明标签7")->place;
  EXPECT_EQ(above, (Place{16, 244, 80, 25}));
  EXPECT_EQ(below, (Place{8, 306, 300, 280}));
  EXPECT_GE(line->place.y, above.y + above.height);
  EXPECT_LE(line->place.y + line->place.height, below.y);
  EXPECT_EQ(find_control(window_layout, "按钮1_姓名")->tooltip, "全局键 Ctrl+Alt+1");
  EXPECT_EQ(find_control(window_layout, "按钮13_身份证")->tooltip, "全局键 Ctrl+Alt+2");
  EXPECT_EQ(find_control(window_layout, "按钮25_手机号")->tooltip, "全局键 Ctrl+Alt+3");
  EXPECT_TRUE(find_control(window_layout, "按钮25_恢复")->tooltip.empty());
}

TEST(LayoutData, GroupTitlesAndLimits) {
  const WindowLayout& window_layout = main_window_layout();
  const std::pair<int, const char*> titles[] = {
      {1, "第一组"}, {10, "第十组"}, {11, "第十一组"}, {20, "第二十组"}, {25, "第二十五组"}};
  for (const auto& [n, title] : titles)
    EXPECT_EQ(find_control(window_layout, group_box_name(n))->caption, title);
  for (int n = 1; n <= kGroupCount; ++n) {
    EXPECT_EQ(find_control(window_layout, edit_box_name(n, "手机号"))->max_length, 11);
    EXPECT_EQ(find_control(window_layout, edit_box_name(n, "身份证"))->max_length, 18);
    EXPECT_EQ(find_control(window_layout, edit_box_name(n, "姓名"))->max_length, 0);
  }
  EXPECT_EQ(find_control(window_layout, "编辑框_全部手机号")->max_length, 0);
}

// A copied table would share its clock, which holds the first window.
static_assert(!std::is_copy_constructible_v<EventTable> && std::is_move_constructible_v<EventTable>);

TEST(LayoutData, EveryControlWithAnEventHasAHandler) {
  const EventTable events = main_window_events();
  for (const ControlDef& c : main_window_layout().controls) {
    // Clicks, ticks, and the text of an edit box changing.
    const bool has_event = c.kind == ControlKind::button || c.kind == ControlKind::check_box ||
                           c.kind == ControlKind::timer || c.kind == ControlKind::edit_box;
    EXPECT_EQ(find_handler(events, c.name) != nullptr, has_event) << c.name;
  }
  EXPECT_NE(find_handler(events, ""), nullptr);  // the creation handler
}

struct Expected {
  const char* name;
  const char* parent;  // objectName of the parent widget; "主窗口" for the main window
  QRect geometry;      // in the parent widget
  int page;            // page index the control shows on; -1 for every page
};

// The page (0 = 第一页) a widget lies on, or -1 outside the pages.
int page_of(MainWindow& window, QWidget* w) {
  auto* pages = window.control("高级选择夹1")->findChild<QStackedWidget*>();
  for (QWidget* p = w; p != nullptr; p = p->parentWidget())
    if (p->parentWidget() == pages) return pages->indexOf(p);
  return -1;
}

TEST(LayoutWidgets, ControlsStandWithTheirParentsAtTheirPlaces) {
  MainWindow window(main_window_events());
  window.set_timer_period("时钟", 0);
  // Pages start 22 px below the tab control's top: y in a page = y in the tab control − 22.
  const Expected table[] = {
      {"高级选择夹1", "主窗口", {0, 2, 315, 654}, -1},
      {"按钮_保存配置", "主窗口", {109, 612, 80, 32}, -1},
      {"按钮_读取配置", "主窗口", {211, 612, 80, 32}, -1},
      {"状态条", "主窗口", {0, 651, 314, 20}, -1},
      {"分组框1", "第一页", {0, 2, 315, 114}, 0},
      {"画板1", "第一页", {0, 0, 315, 630}, 0},
      {"选择框_记住配置", "画板1", {16, 585, 80, 13}, 0},
      {"分组框10", "第二页", {0, 2 + 116 * 4, 315, 114}, 1},
      {"分组框13", "画板3", {0, 2 + 116 * 2, 315, 114}, 2},
      {"分组框21", "画板5", {0, 2, 315, 114}, 4},
      {"编辑框13_身份证", "分组框13", {70, 50, 130, 20}, 2},
      {"按钮13_恢复", "分组框13", {160, 18, 40, 20}, 2},
      {"按钮21_姓名", "分组框21", {216, 18, 80, 20}, 4},
      {"编辑框25_手机号", "分组框25", {70, 82, 130, 20}, 4},
      {"按钮_显示_关闭", "配置", {24, 34 - 22, 264, 32}, 5},
      {"编辑框_全部手机号", "配置", {112, 246 - 22, 130, 20}, 5},
      {"按钮_全部页设置", "配置", {259, 246 - 22, 40, 20}, 5},
      {"透明标签7", "配置", {8, 306 - 22, 300, 280}, 5},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    QWidget* w = window.findChild<QWidget*>(QString::fromUtf8(e.name));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), QString::fromUtf8(e.parent));
    if (QString::fromUtf8(e.name).startsWith(QStringLiteral("选择框"))) {
      // A check box may grow around its caption, keeping its left edge and middle.
      EXPECT_EQ(w->x(), e.geometry.x());
      EXPECT_EQ(w->geometry().center().y(), e.geometry.center().y());
    } else {
      EXPECT_EQ(w->geometry(), e.geometry);
    }
    EXPECT_EQ(page_of(window, w), e.page);
  }
  // Group 13 is the third on 第三页 and group 21 the first on 第五页.
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("画板3"))->parentWidget()->objectName(),
            QStringLiteral("第三页"));
  // The save and load buttons lie over the tab control, so every page shows them.
  const QObjectList& top = window.children();
  EXPECT_GT(top.indexOf(window.control("按钮_保存配置")), top.indexOf(window.control("高级选择夹1")));
}

TEST(LayoutWidgets, PanelsOfTheFirstPagesLieBehindTheirGroups) {
  MainWindow window(main_window_events());
  window.set_timer_period("时钟", 0);
  for (int page = 1; page <= 2; ++page) {
    QWidget* panel = window.control("画板" + std::to_string(page));
    const QObjectList& siblings = panel->parentWidget()->children();
    for (int n = page * 5 - 4; n <= page * 5; ++n)
      EXPECT_LT(siblings.indexOf(panel), siblings.indexOf(window.control(group_box_name(n)))) << n;
  }
}

TEST(LayoutWidgets, EveryControlOfTheLayoutExistsWithItsNameAndCaption) {
  MainWindow window(main_window_events());
  window.set_timer_period("时钟", 0);
  for (const ControlDef& c : main_window_layout().controls) {
    if (c.kind == ControlKind::timer) {
      EXPECT_NE(window.findChild<QObject*>(qs(c.name)), nullptr);
      continue;
    }
    QWidget* w = window.findChild<QWidget*>(qs(c.name));
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_TRUE(w->isEnabled()) << c.name;
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      EXPECT_EQ(b->text(), qs(c.caption)) << c.name;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      EXPECT_TRUE(e->text().isEmpty());
      EXPECT_EQ(e->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
      EXPECT_FALSE(e->accessibleName().isEmpty()) << c.name;
    }
  }
  EXPECT_EQ(window.windowTitle(), QStringLiteral("岚栖录"));
}

TEST(LayoutWidgets, BoxesAndButtonsTellScreenReadersTheirGroupAndField) {
  MainWindow window(main_window_events());
  window.set_timer_period("时钟", 0);
  const std::pair<const char*, const char*> names[] = {
      {"编辑框7_身份证", "第七组 身份证"},
      {"按钮7_身份证", "第七组 复制身份证"},
      {"按钮7_恢复", "第七组 恢复"},
      {"编辑框25_姓名", "第二十五组 姓名"},
      {"按钮12_手机号", "第十二组 复制手机号"},
  };
  for (const auto& [control, spoken] : names) {
    QWidget* w = window.control(control);
    EXPECT_EQ(w->accessibleName(), QString::fromUtf8(spoken));
    // What the accessibility bridge hands to a screen reader.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(spoken));
  }
  // The visible captions stay as they are.
  EXPECT_EQ(qobject_cast<QPushButton*>(window.control("按钮7_身份证"))->text(), QStringLiteral("复制"));
}

}  // namespace
