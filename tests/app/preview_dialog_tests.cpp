// The 填入名单 dialog, driven as a user drives it: a paste opens it, the
// ticks, Space, Enter, Esc and the close box answer it, and the boxes show
// what was chosen. The dialog is the real one, found while it is open.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QLayout>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/events.h"
#include "app/qt/main_window.h"
#include "app/qt/people_preview_dialog.h"
#include "qt_preview_driver.h"
#include "text/codepage.h"
#include "window/record_groups.h"

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
Text t(std::string_view s) { return utf8_to_text(s); }

using Dialog = PeoplePreviewDialog;

// Clean people: a header row and three people whose numbers pass every check.
constexpr const char kTable[] =
    "姓名\t身份证号\t手机号\r\n"
    "张三\t110101198003072514\t13800138000\r\n"
    "阿依古丽·买买提\t440304199001011233\t13900139000\r\n"
    "李四\t320102198506153418\t13700137000\r\n";
struct Row {
  const char *name, *id, *phone;
};
constexpr Row kRows[] = {{"张三", "110101198003072514", "13800138000"},
                         {"阿依古丽·买买提", "440304199001011233", "13900139000"},
                         {"李四", "320102198506153418", "13700137000"}};

QString cell(const Dialog& d, int row, int column) { return d.table()->item(row, column)->text(); }
bool ticked(const Dialog& d, int row) { return d.table()->item(row, Dialog::kTick)->checkState() == Qt::Checked; }
QColor ink(const Dialog& d, int row, int column) {
  const QVariant v = d.table()->item(row, column)->data(Qt::ForegroundRole);
  return v.isValid() ? v.value<QBrush>().color() : d.table()->palette().color(QPalette::Active, QPalette::Text);
}
QColor greyed(const Dialog& d) { return d.palette().color(QPalette::Disabled, QPalette::Text); }

class PreviewDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    window_ = std::make_unique<MainWindow>(main_window_events());
    window_->set_timer_period("时钟", 0);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  QLineEdit* edit(std::string_view name) { return qobject_cast<QLineEdit*>(window_->control(name)); }
  QString text(std::string_view name) { return edit(name)->text(); }
  void write(std::string_view name, const char* s) { window_->set_edit_text(name, t(s)); }
  // Every record box's text, group by group.
  std::vector<QString> boxes() {
    std::vector<QString> all;
    for (int g = 1; g <= kGroupCount; ++g)
      for (std::string_view key : kFieldKeys) all.push_back(text(edit_box_name(g, key)));
    return all;
  }
  // Pastes text with Ctrl+V into a group's name box while act answers the dialog.
  void paste_into(int group, const QString& clipboard, std::function<void(Dialog&)> act) {
    QLineEdit* box = edit(edit_box_name(group, "姓名"));
    box->setFocus();
    QGuiApplication::clipboard()->setText(clipboard);
    bool opened = false;
    test_support::when_preview_opens([&](Dialog& d) {
      opened = true;
      act(d);
    });
    QTest::keySequence(box, QKeySequence::Paste);
    ASSERT_TRUE(opened) << "no 填入名单 dialog";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  void expect_person(int group, const Row& r) {
    EXPECT_EQ(text(edit_box_name(group, "姓名")), qs(r.name)) << group;
    EXPECT_EQ(text(edit_box_name(group, "身份证")), qs(r.id)) << group;
    EXPECT_EQ(text(edit_box_name(group, "手机号")), qs(r.phone)) << group;
  }

  std::unique_ptr<MainWindow> window_;
};

// What the table shows for a paste into group 2 when group 3 and group 6 hold
// people: every field whole, the groups they go to, the notes; a tick's
// change moves the later rows up and the notes and the clear tick follow.
TEST_F(PreviewDialogTest, RowsShowEachPersonTheirGroupAndNotesAndFollowTheTicks) {
  write("编辑框3_姓名", "旧名字");
  write("编辑框6_手机号", "13600136000");
  paste_into(2, qs(kTable), [&](Dialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("填入名单"));
    EXPECT_EQ(d.parentWidget(), window_.get());
    EXPECT_TRUE(d.isModal());
    QTableWidget* table = d.table();
    ASSERT_EQ(table->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"填入", "组", "姓名", "身份证", "手机号", "备注"}));
    const char* groups[] = {"第二组", "第三组", "第四组"};
    for (int r = 0; r < 3; ++r) {
      EXPECT_TRUE(ticked(d, r));
      EXPECT_EQ(cell(d, r, Dialog::kGroup), qs(groups[r]));
      EXPECT_EQ(cell(d, r, Dialog::kName), qs(kRows[r].name));
      EXPECT_EQ(cell(d, r, Dialog::kId), qs(kRows[r].id));
      EXPECT_EQ(cell(d, r, Dialog::kPhone), qs(kRows[r].phone));
    }
    EXPECT_EQ(cell(d, 0, Dialog::kNote), QString());
    EXPECT_EQ(cell(d, 1, Dialog::kNote), QStringLiteral("将替换：旧名字"));
    EXPECT_EQ(cell(d, 2, Dialog::kNote), QString());
    EXPECT_FALSE(d.clear_later()->isHidden());
    EXPECT_FALSE(d.clear_later()->isChecked());
    EXPECT_EQ(d.clear_later()->text(), QStringLiteral("同时清空第五组到第二十五组"));

    // Unticked: the row is greyed and has no group; the later rows move up.
    table->item(0, Dialog::kTick)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(cell(d, 0, Dialog::kGroup), QString());
    EXPECT_EQ(ink(d, 0, Dialog::kName), greyed(d));
    EXPECT_EQ(cell(d, 1, Dialog::kGroup), QStringLiteral("第二组"));
    EXPECT_EQ(cell(d, 1, Dialog::kNote), QString());
    EXPECT_EQ(cell(d, 2, Dialog::kGroup), QStringLiteral("第三组"));
    EXPECT_EQ(cell(d, 2, Dialog::kNote), QStringLiteral("将替换：旧名字"));
    EXPECT_NE(ink(d, 2, Dialog::kName), greyed(d));
    EXPECT_EQ(d.clear_later()->text(), QStringLiteral("同时清空第四组到第二十五组"));

    // A screen reader reads the same table: its rows, cells and ticks.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Table);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("读到的人员"));
    QAccessibleTableInterface* rows = a->tableInterface();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->cellAt(2, Dialog::kId)->text(QAccessible::Name), qs(kRows[2].id));
    EXPECT_EQ(rows->cellAt(0, Dialog::kTick)->text(QAccessible::Name), QStringLiteral("不填入"));
    EXPECT_FALSE(rows->cellAt(0, Dialog::kTick)->state().checked);
    EXPECT_TRUE(rows->cellAt(1, Dialog::kTick)->state().checked);
    d.reject();
  });
}

// 取消, Esc and the close box change no box; Enter fills the ticked rows
// from the group pasted into; the clear tick empties the groups after them.
TEST_F(PreviewDialogTest, CancelEscAndCloseChangeNothingEnterFillsAndTheClearTickEmptiesLaterGroups) {
  write("编辑框3_姓名", "旧名字");
  write("编辑框7_身份证", "110101199003070011");
  const std::vector<QString> before = boxes();
  const std::function<void(Dialog&)> answers[] = {
      [](Dialog& d) { d.cancel_button()->click(); },
      [](Dialog& d) { QTest::keyClick(d.table(), Qt::Key_Escape); },
      [](Dialog& d) { d.close(); },
  };
  for (const auto& answer : answers) {
    paste_into(2, qs(kTable), answer);
    EXPECT_EQ(boxes(), before);
  }

  // The focused row (the second) unticked with Space, whichever of its cells
  // has the focus (here the name), the clear tick on, Enter.
  paste_into(2, qs(kTable), [](Dialog& d) {
    EXPECT_TRUE(d.table()->hasFocus());
    QTest::keyClick(d.table(), Qt::Key_Down);
    QTest::keyClick(d.table(), Qt::Key_Right);
    QTest::keyClick(d.table(), Qt::Key_Right);
    EXPECT_EQ(d.table()->currentIndex(), d.table()->model()->index(1, Dialog::kName));
    QTest::keyClick(d.table(), Qt::Key_Space);
    EXPECT_FALSE(ticked(d, 1));
    EXPECT_TRUE(ticked(d, 0));
    QTest::keyClick(d.table(), Qt::Key_Space);
    EXPECT_TRUE(ticked(d, 1));
    QTest::keyClick(d.table(), Qt::Key_Space);
    d.clear_later()->click();
    QTest::keyClick(d.table(), Qt::Key_Return);
  });
  expect_person(2, kRows[0]);
  expect_person(3, kRows[2]);
  for (int g = 4; g <= kGroupCount; ++g)
    for (std::string_view key : kFieldKeys) EXPECT_EQ(text(edit_box_name(g, key)), QString()) << edit_box_name(g, key);
  EXPECT_EQ(text("编辑框1_姓名"), QString());

  // Without the clear tick, Enter leaves the later groups alone.
  write("编辑框7_身份证", "110101199003070011");
  paste_into(5, qs(kTable), [](Dialog& d) { QTest::keyClick(d.table(), Qt::Key_Return); });
  for (int i = 0; i < 3; ++i) expect_person(5 + i, kRows[i]);
  EXPECT_EQ(text("编辑框7_身份证"), qs(kRows[2].id));
  // 张三 and 李四 were in 第二组 and 第三组 already: each person stays once.
  for (int g : {2, 3}) EXPECT_EQ(text(edit_box_name(g, "身份证")), QString()) << g;
}

// Pasted into 第二十四组, the third person has no group: greyed, said so,
// and not filled; unticking the second brings the third into 第二十五组.
TEST_F(PreviewDialogTest, RowsBeyondTheLastGroupAreGreyedAndNotFilled) {
  paste_into(24, qs(kTable), [](Dialog& d) {
    EXPECT_EQ(cell(d, 1, Dialog::kGroup), QStringLiteral("第二十五组"));
    EXPECT_EQ(cell(d, 2, Dialog::kGroup), QString());
    EXPECT_EQ(cell(d, 2, Dialog::kNote), QStringLiteral("超出第二十五组"));
    EXPECT_TRUE(ticked(d, 2));
    for (int c = Dialog::kGroup; c < Dialog::kColumnCount; ++c) EXPECT_EQ(ink(d, 2, c), greyed(d)) << c;
    EXPECT_NE(ink(d, 1, Dialog::kId), greyed(d));
    EXPECT_TRUE(d.clear_later()->isHidden());
    d.fill_button()->click();
  });
  expect_person(24, kRows[0]);
  expect_person(25, kRows[1]);
  EXPECT_EQ(text("编辑框1_姓名"), QString());

  paste_into(24, qs(kTable), [](Dialog& d) {
    // An unticked row goes nowhere: it is not past 第二十五组.
    d.table()->item(2, Dialog::kTick)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(cell(d, 2, Dialog::kNote), QString());
    d.table()->item(2, Dialog::kTick)->setCheckState(Qt::Checked);
    d.table()->item(1, Dialog::kTick)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(cell(d, 2, Dialog::kGroup), QStringLiteral("第二十五组"));
    EXPECT_EQ(cell(d, 2, Dialog::kNote), QStringLiteral("将替换：阿依古丽·买买提"));
    EXPECT_NE(ink(d, 2, Dialog::kName), greyed(d));
    QTest::keyClick(d.table(), Qt::Key_Enter);
  });
  expect_person(25, kRows[2]);
}

// From the keyboard alone: Tab leaves the table for the list of lines passed
// over, the clear tick and both buttons, and Space ticks the clear tick.
TEST_F(PreviewDialogTest, TabReachesTheListTheClearTickAndBothButtons) {
  write("编辑框9_姓名", "旧名字");
  PeoplePreview preview;
  preview.first_group = 1;
  preview.people = {{t("张三"), t("110101198003072514"), t("13800138000"), {t("身份证号校验位不对")}}};
  preview.groups_now.assign(kGroupCount, Text());
  preview.groups_now[8] = t("旧名字");
  preview.passed_lines = {t("第1行「姓名 身份证 手机」：表头"), t("第3行：空行")};
  Dialog dialog(preview, window_.get());
  test_support::when_preview_opens([](Dialog& d) {
    EXPECT_EQ(cell(d, 0, Dialog::kNote), QStringLiteral("身份证号校验位不对"));
    EXPECT_EQ(d.passed_lines()->count(), 2);
    EXPECT_EQ(d.passed_lines()->item(1)->text(), QStringLiteral("第3行：空行"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(d.passed_lines())->text(QAccessible::Name),
              QStringLiteral("没有读入的行"));
    EXPECT_EQ(d.clear_later()->text(), QStringLiteral("同时清空第二组到第二十五组"));

    std::vector<QWidget*> visited;
    for (int i = 0; i < 5; ++i) {
      visited.push_back(QApplication::focusWidget());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const std::vector<QWidget*> order = {d.table(), d.passed_lines(), d.clear_later(), d.fill_button(),
                                         d.cancel_button()};
    EXPECT_EQ(visited, order);
    EXPECT_EQ(QApplication::focusWidget(), d.table());  // round again
    d.clear_later()->setFocus();
    QTest::keyClick(d.clear_later(), Qt::Key_Space);
    // Enter on the focused 取消 is 取消, as in any dialog.
    d.cancel_button()->setFocus();
    QTest::keyClick(d.cancel_button(), Qt::Key_Return);
  });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(dialog.choice().clear_later);
  EXPECT_EQ(dialog.choice().ticked, std::vector<bool>{true});
}

// A person the reader is unsure of starts unticked; Space on the tick cell,
// where the focus sits when the dialog opens, turns one tick, once.
TEST_F(PreviewDialogTest, AnUnsureRowStartsUntickedAndSpaceOnTheTickCellTogglesOnce) {
  PeoplePreview preview;
  preview.people = {{t("张三"), t("110101198003072514"), t("13800138000"), {}},
                    {t("李四"), {}, {}, {t("没有身份证号"), t("没有手机号")}, false}};
  preview.groups_now.assign(kGroupCount, Text());
  Dialog dialog(preview, window_.get());
  test_support::when_preview_opens([](Dialog& d) {
    EXPECT_TRUE(ticked(d, 0));
    EXPECT_FALSE(ticked(d, 1));
    EXPECT_EQ(cell(d, 1, Dialog::kGroup), QString());
    EXPECT_EQ(ink(d, 1, Dialog::kName), greyed(d));
    EXPECT_EQ(d.table()->currentIndex(), d.table()->model()->index(0, Dialog::kTick));
    QTest::keyClick(d.table(), Qt::Key_Space);
    EXPECT_FALSE(ticked(d, 0));
    QTest::keyClick(d.table(), Qt::Key_Down);
    QTest::keyClick(d.table(), Qt::Key_Space);
    EXPECT_TRUE(ticked(d, 1));
    EXPECT_EQ(cell(d, 1, Dialog::kGroup), QStringLiteral("第一组"));
    QTest::keyClick(d.table(), Qt::Key_Return);
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.choice().ticked, (std::vector<bool>{false, true}));
}

// Ten people pasted, then the same ten with the third unticked: 人员十 moves
// up to 第九组, and the tick that empties 第十组 names it and starts on; off,
// 第十组 keeps its 人员十.
TEST_F(PreviewDialogTest, AGroupOutsideTheBlockHoldingAPersonOfThePasteIsNamedAndEmptied) {
  QString ten;
  for (int i = 1; i <= 10; ++i)
    ten += qs("人员" + chinese_numeral(i)) + QStringLiteral("\t1101011980030700%1\t139001390%1\n").arg(i, 2, 10, QChar('0'));
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    for (int g = 1; g <= kGroupCount; ++g)
      for (std::string_view key : kFieldKeys) window_->set_edit_text(edit_box_name(g, key), {});
    paste_into(1, ten, [](Dialog& d) {
      EXPECT_TRUE(d.clear_duplicates()->isHidden());
      d.fill_button()->click();
    });
    paste_into(1, ten, [&](Dialog& d) {
      QTest::keyClick(d.table(), Qt::Key_Down);
      QTest::keyClick(d.table(), Qt::Key_Down);
      QTest::keyClick(d.table(), Qt::Key_Space);
      EXPECT_FALSE(d.clear_duplicates()->isHidden());
      EXPECT_TRUE(d.clear_duplicates()->isChecked());
      EXPECT_EQ(d.clear_duplicates()->text(), QStringLiteral("同时清空第十组（人员十，本次填入第九组）"));
      if (keep) d.clear_duplicates()->click();
      d.fill_button()->click();
    });
    EXPECT_EQ(text("编辑框9_姓名"), QStringLiteral("人员十"));
    EXPECT_EQ(text("编辑框10_姓名"), keep ? QStringLiteral("人员十") : QString());
    EXPECT_EQ(text("编辑框10_身份证"), keep ? QStringLiteral("110101198003070010") : QString());
  }
}

// 25 rows in view with every digit of every number, inside what the screen
// leaves; run at the scales of 96, 120 and 144 DPI (QT_SCALE_FACTOR) on a
// screen of 1920 x 1200 and on the offscreen platform's own 800 x 600.
TEST_F(PreviewDialogTest, TwentyFiveRowsWithWholeNumbersFitTheScreen) {
  PeoplePreview preview;
  preview.first_group = 1;
  for (int i = 0; i < 30; ++i)
    preview.people.push_back({t("阿依古丽·买买提"), t("11010519491231002X"), t("13800138000"),
                              {t("号码已规范：138-0013-8000 → 13800138000")}});
  preview.groups_now.assign(kGroupCount, t("热合曼·阿不都"));
  Dialog d(preview, window_.get());
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QTableWidget* table = d.table();
  const QRect area = d.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(d.frameGeometry())) << "dialog " << d.frameGeometry().width() << "x"
                                                << d.frameGeometry().height() << " on " << area.width() << "x"
                                                << area.height();
  // Every field's cell is as wide as its whole text needs.
  QStyleOptionViewItem option;
  option.initFrom(table);
  for (int c : {Dialog::kGroup, Dialog::kName, Dialog::kId, Dialog::kPhone}) {
    const int need = table->itemDelegate()->sizeHint(option, table->model()->index(29, c)).width();
    EXPECT_LE(need, table->columnWidth(c)) << c;
  }
  // Every row and every column in view, unless the screen has no room for
  // them: then the dialog takes all the screen leaves, and the table scrolls.
  if (table->viewport()->height() < 30 * table->rowHeight(0)) {
    EXPECT_GE(d.frameGeometry().height(), area.height() - 4);
  }
  if (table->viewport()->width() < table->horizontalHeader()->length()) {
    EXPECT_GE(d.frameGeometry().width(), area.width() - 4);
  }
  // On a screen of 1920 x 1200 there is room at every scale up to 144 DPI.
  if (area.height() >= 1200 / 1.5 && area.width() >= 1920 / 1.5) {
    EXPECT_GE(table->viewport()->height(), 25 * table->rowHeight(0));
    EXPECT_GE(table->viewport()->width(), table->horizontalHeader()->length());
  }
  // Six rows unticked leave 第二十五组 after the block: the clear tick
  // appears and notes change; the list keeps its rows in view, and every
  // note stays whole (on one line, or wrapped).
  // Rows wholly in view.
  const auto rows_in_view = [table] {
    int rows = 0;
    while (rows < table->rowCount() &&
           table->rowViewportPosition(rows) + table->rowHeight(rows) <= table->viewport()->height())
      ++rows;
    return rows;
  };
  const int viewport_before = table->viewport()->height();
  const int rows_before = rows_in_view();
  const bool every_row_in_view = rows_before == table->rowCount();
  EXPECT_TRUE(d.clear_later()->isHidden());
  // The blank between two controls: no more than the layout's spacing,
  // with a few pixels for the controls' own margins.
  const auto top = [&d](QWidget* w) { return w->mapTo(&d, QPoint(0, 0)).y(); };
  const auto bottom = [&d](QWidget* w) { return w->mapTo(&d, QPoint(0, w->height())).y(); };
  const int most_blank = d.layout()->spacing() + 6;
  // With no tick to show and room for every row, no band is kept for one.
  if (every_row_in_view) {
    EXPECT_LE(top(d.fill_button()) - bottom(table), most_blank) << "a blank band under the list";
  }
  for (int r = 0; r < 6; ++r) table->item(r, Dialog::kTick)->setCheckState(Qt::Unchecked);  // 24 left
  QApplication::processEvents();
  EXPECT_FALSE(d.clear_later()->isHidden());
  const int rows_after = rows_in_view();
  std::printf("rows in view: %d before the clear tick, %d after\n", rows_before, rows_after);
  // The table gave the tick its room, or kept the room for it already.
  if (!every_row_in_view) {
    EXPECT_EQ(table->viewport()->height(), viewport_before);
  }
  EXPECT_GE(rows_after, rows_before);
  // The clear tick right under the list, with no band where the hidden
  // duplicates' tick would be.
  EXPECT_LE(top(d.clear_later()) - bottom(table), most_blank) << "a blank band above the clear tick";
  for (int r = 0; r < 30; ++r) {
    const QModelIndex index = table->model()->index(r, Dialog::kNote);
    const QString note = index.data().toString();
    const int lines = std::max(1, table->rowHeight(r) / table->fontMetrics().lineSpacing());
    EXPECT_LE(table->fontMetrics().horizontalAdvance(note), lines * (table->columnWidth(Dialog::kNote) - 4))
        << r << " " << note.toStdString();
  }
}

}  // namespace
