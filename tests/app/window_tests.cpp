// The window's behaviour, driven as a user would: clicks, typing, pasting.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QGroupBox>
#include <QPainter>
#include <QTabBar>
#include <QScreen>
#include <QtMath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QTabBar>
#include <QTest>
#include <cmath>
#include <fstream>
#include <memory>

#include "app/events.h"
#include "app/first_use.h"
#include "app/layout.h"
#include "app/qt/field_edit.h"
#include "app/qt/main_window.h"
#include "records/records.h"
#include "support/loopback_server.h"
#include "text/codepage.h"
#include "qt_preview_driver.h"
#include "window_cases.h"

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    window_ = std::make_unique<MainWindow>(main_window_events());
    // No clock ticks in these tests.
    window_->set_timer_period("时钟", 0);
  }
  void TearDown() override { set_message_box_answerer([](const QString&, const QString&) {}); }

  QLineEdit* edit(std::string_view name) { return qobject_cast<QLineEdit*>(window_->control(name)); }
  QPushButton* button(std::string_view name) {
    return qobject_cast<QPushButton*>(window_->control(name));
  }
  QString text(std::string_view name) { return edit(name)->text(); }
  void write(std::string_view name, const QString& s) {
    window_->set_edit_text(name, utf8_to_text(s.toStdString()));
  }
  // Every copy button's state, to compare before and after.
  std::vector<bool> copy_buttons() {
    std::vector<bool> v;
    for (int n = 1; n <= kGroupCount; ++n)
      for (std::string_view key : kFieldKeys) v.push_back(button(copy_button_name(n, key))->isEnabled());
    return v;
  }
  void show_active() {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowTest, CopyPutsTheExactFieldOnTheClipboardAndGreysOnlyItsOwnButton) {
  // 𠮷 is outside GBK; GB18030 keeps it on its way through Text.
  const QString name = QStringLiteral("张𠮷 Zhang");
  write("编辑框7_姓名", name);
  write("编辑框7_身份证", QStringLiteral("110101199003070011"));
  button("按钮7_姓名")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), name);
  std::vector<bool> expected(75, true);
  expected[(7 - 1) * 3 + 0] = false;
  EXPECT_EQ(copy_buttons(), expected);
  EXPECT_EQ(text("编辑框7_姓名"), name);  // the box keeps its text
  EXPECT_TRUE(edit("编辑框7_姓名")->isEnabled());

  // A greyed button ignores clicks: the clipboard stays.
  write("编辑框7_姓名", QStringLiteral("李四"));
  button("按钮7_姓名")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), name);

  // An empty field empties the clipboard, and its button greys too.
  button("按钮25_手机号")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
  EXPECT_FALSE(button("按钮25_手机号")->isEnabled());

  // A number longer than the typing limit, set by the program, goes whole.
  write("编辑框7_身份证", QStringLiteral("11010119900307001122"));
  button("按钮7_身份证")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("11010119900307001122"));
}

// Clipboard managers keep no history of a text marked as a password: every
// text we put there carries the mark beside it, from a 复制 click and from a
// paste key alike. (Off X11 the paste key types nothing, but its copy stays.)
TEST_F(WindowTest, EveryCopyIsMarkedSecretForClipboardManagers) {
  write("编辑框3_姓名", QStringLiteral("王五"));
  write("编辑框3_身份证", QStringLiteral("110101199003070011"));
  const auto expect_marked = [](const QString& text, const char* how) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr) << how;
    EXPECT_EQ(data->text(), text) << how;
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret")) << how;
  };
  button("按钮3_姓名")->click();
  expect_marked(QStringLiteral("王五"), "a 复制 click");
  QGuiApplication::clipboard()->clear();
  window_->fire("热键_身份证");
  expect_marked(QStringLiteral("110101199003070011"), "Ctrl+Alt+2");
}

TEST_F(WindowTest, RestoreEnablesItsGroupsThreeButtonsAndTouchesNoOtherGroup) {
  for (int n : {2, 3, 4}) {
    button(copy_button_name(n, "姓名"))->click();
    button(copy_button_name(n, "手机号"))->click();
  }
  const std::vector<bool> before = copy_buttons();
  button("按钮3_恢复")->click();
  std::vector<bool> expected = before;
  for (int i = 0; i < 3; ++i) expected[(3 - 1) * 3 + i] = true;
  EXPECT_EQ(copy_buttons(), expected);
  EXPECT_FALSE(button("按钮2_姓名")->isEnabled());
  EXPECT_FALSE(button("按钮4_手机号")->isEnabled());
  EXPECT_TRUE(button("按钮3_恢复")->isEnabled());

  // Restoring a group whose buttons are all usable changes nothing.
  button("按钮3_恢复")->click();
  EXPECT_EQ(copy_buttons(), expected);
}

TEST_F(WindowTest, EachSetterWritesOnlyItsTargetsAndNeverAButton) {
  const char* sources[] = {"编辑框_第一页手机号", "编辑框_第二页手机号", "编辑框_第三页手机号",
                           "编辑框_第四页手机号", "编辑框_第五页手机号", "编辑框_全部手机号"};
  for (const auto& f : window_cases::kFills) {
    SCOPED_TRACE(f.button);
    for (int n = 1; n <= kGroupCount; ++n)
      for (std::string_view key : kFieldKeys)
        write(edit_box_name(n, key), QStringLiteral("%1-%2").arg(qs(key)).arg(n));
    for (int i = 0; i < 6; ++i) write(sources[i], QStringLiteral("source %1").arg(i));
    // Fifteen characters: longer than the typing limit, never cut.
    const QString number = qs(window_cases::kLongPhone);
    write(f.source, number);
    button(copy_button_name(f.first, "手机号"))->click();  // a greyed target still receives
    button(copy_button_name(3, "姓名"))->click();
    const std::vector<bool> buttons = copy_buttons();

    button(f.button)->click();

    for (int n = 1; n <= kGroupCount; ++n) {
      const bool target = n >= f.first && n <= f.last;
      EXPECT_EQ(text(edit_box_name(n, "手机号")), target ? number : QStringLiteral("手机号-%1").arg(n))
          << n;
      EXPECT_EQ(text(edit_box_name(n, "姓名")), QStringLiteral("姓名-%1").arg(n));
      EXPECT_EQ(text(edit_box_name(n, "身份证")), QStringLiteral("身份证-%1").arg(n));
    }
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(text(sources[i]), sources[i] == std::string_view(f.source) ? number
                                                                          : QStringLiteral("source %1").arg(i));
    EXPECT_EQ(copy_buttons(), buttons);
    for (int n = 1; n <= kGroupCount; ++n) button(restore_button_name(n))->click();
  }
  // An empty source empties every target.
  write("编辑框_全部手机号", QString());
  button("按钮_全部页设置")->click();
  for (int n = 1; n <= kGroupCount; ++n) EXPECT_EQ(text(edit_box_name(n, "手机号")), QString());
}

// The program writing a box's own text again (a load, a fill of the same
// phone) is no change: the user's caret and undo stay.
TEST_F(WindowTest, TheSameTextWrittenAgainLeavesCaretAndUndo) {
  show_active();
  QLineEdit* name = edit("编辑框1_姓名");
  name->setFocus();
  QInputMethodEvent typed;  // Chinese arrives from an input method, as a commit
  typed.setCommitString(QStringLiteral("张三丰"));
  QApplication::sendEvent(name, &typed);
  name->setCursorPosition(1);
  write("编辑框1_姓名", QStringLiteral("张三丰"));
  EXPECT_EQ(name->cursorPosition(), 1);
  EXPECT_TRUE(name->isUndoAvailable());
  write("编辑框1_姓名", QStringLiteral("张三"));
  EXPECT_EQ(name->text(), QStringLiteral("张三"));
}

TEST_F(WindowTest, LimitsHoldForTypingAndPastingOnly) {
  show_active();
  QLineEdit* phone = edit("编辑框1_手机号");
  QLineEdit* name = edit("编辑框1_姓名");

  for (const auto& t : window_cases::kTyping) {
    SCOPED_TRACE(t.box);
    edit(t.box)->setFocus();
    QTest::keyClicks(edit(t.box), qs(t.typed));
    EXPECT_EQ(text(t.box), qs(t.result));
  }
  const QString long_name = qs(window_cases::kTyping[2].result);
  // Chinese arrives from an input method, as a commit.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("张三丰"));
  QApplication::sendEvent(name, &commit);
  EXPECT_EQ(name->text(), long_name + QStringLiteral("张三丰"));
  // So it does for a limited box too: what fits is kept.
  QLineEdit* other_phone = edit("编辑框2_手机号");
  QTest::keyClicks(other_phone, QStringLiteral("1380013800"));
  QInputMethodEvent digits;
  digits.setCommitString(QStringLiteral("９９９"));
  QApplication::sendEvent(other_phone, &digits);
  EXPECT_EQ(other_phone->text(), QStringLiteral("1380013800９"));

  // Fifteen characters written by the program stand whole; typing adds
  // nothing, deleting works.
  write("编辑框1_手机号", qs(window_cases::kLongPhone));
  EXPECT_EQ(phone->text(), qs(window_cases::kLongPhone));
  phone->end(false);
  QTest::keyClicks(phone, QStringLiteral("5"));
  EXPECT_EQ(phone->text(), qs(window_cases::kLongPhone));
  QTest::keyClick(phone, Qt::Key_Backspace);
  EXPECT_EQ(phone->text(), QStringLiteral("13800138000123"));
  EXPECT_EQ(window_->edit_text("编辑框1_手机号"), "13800138000123");
}

TEST_F(WindowTest, PastedTextKeepsOnlyItsFirstLine) {
  show_active();
  // A paste brings the first line, and no more than the limit leaves room for.
  for (const auto& p : window_cases::kPastes) {
    SCOPED_TRACE(std::string(p.box) + " <- " + p.clipboard);
    QLineEdit* e = edit(p.box);
    write(p.box, qs(p.before));
    e->setCursorPosition(p.cursor);
    QGuiApplication::clipboard()->setText(qs(p.clipboard));
    QTest::keySequence(e, QKeySequence::Paste);
    EXPECT_EQ(e->text(), qs(p.after));
  }
  // What then goes back onto the clipboard is the field alone.
  button("按钮2_姓名")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("王五"));
}

TEST_F(WindowTest, PastedRowsOfPeopleFillGroupsAfterTheDialog) {
  show_active();
  write("编辑框3_手机号", QStringLiteral("13000000000"));
  write("编辑框2_姓名", QStringLiteral("李"));
  int dialogs = 0;
  bool fill = false;
  auto answer = [&] {
    test_support::when_preview_opens([&](PeoplePreviewDialog& d) {
      ++dialogs;
      EXPECT_EQ(d.table()->rowCount(), 3);
      QTest::keyClick(d.table(), fill ? Qt::Key_Return : Qt::Key_Escape);
    });
  };
  QLineEdit* name = edit("编辑框2_姓名");
  name->setFocus();
  QGuiApplication::clipboard()->setText(qs(window_cases::kPeopleTable));
  // Esc: every box as it was.
  answer();
  QTest::keySequence(name, QKeySequence::Paste);
  ASSERT_EQ(dialogs, 1);
  EXPECT_EQ(text("编辑框2_姓名"), QStringLiteral("李"));
  EXPECT_EQ(text("编辑框3_手机号"), QStringLiteral("13000000000"));
  // Enter, through Shift+Insert: groups 2 to 4, the lowercase x as the capital X forms take.
  fill = true;
  answer();
  QTest::keyClick(name, Qt::Key_Insert, Qt::ShiftModifier);
  ASSERT_EQ(dialogs, 2);
  for (int i = 0; i < 3; ++i) {
    const auto& row = window_cases::kPeopleRows[i];
    EXPECT_EQ(text(edit_box_name(i + 2, "姓名")), qs(row.name));
    EXPECT_EQ(text(edit_box_name(i + 2, "身份证")), qs(row.id));
    EXPECT_EQ(text(edit_box_name(i + 2, "手机号")), qs(row.phone));
  }
  EXPECT_EQ(edit("编辑框4_身份证")->toolTip(), qs(window_cases::kRewrittenIdMark));
  EXPECT_EQ(text("编辑框5_姓名"), QString());
  // A single cell with its line break pastes into the box as text, no dialog.
  QGuiApplication::clipboard()->setText(QStringLiteral("王五\r\n"));
  name->end(false);
  QTest::keySequence(name, QKeySequence::Paste);
  EXPECT_EQ(text("编辑框2_姓名"), QStringLiteral("张三王五"));
  EXPECT_EQ(dialogs, 2);
}

TEST_F(WindowTest, TheBoxMenusPasteReadsPeopleToo) {
  show_active();
  QGuiApplication::clipboard()->setText(qs(window_cases::kPeopleTable));
  QLineEdit* name = edit("编辑框2_姓名");
  QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), name->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(name, &open);
  QMenu* menu = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w); m != nullptr && m->isVisible()) menu = m;
  ASSERT_NE(menu, nullptr);
  QAction* paste = nullptr;  // untranslated here: "&Paste" and its keys
  for (QAction* action : menu->actions())
    if (action->text().startsWith(QStringLiteral("&Paste"))) paste = action;
  ASSERT_NE(paste, nullptr);
  test_support::when_preview_opens([](PeoplePreviewDialog& d) { d.fill_button()->click(); });
  paste->trigger();
  menu->close();
  EXPECT_EQ(text("编辑框2_姓名"), QStringLiteral("张三"));
  EXPECT_EQ(text("编辑框4_身份证"), qs(window_cases::kPeopleRows[2].id));
}

TEST_F(WindowTest, AFileDroppedOnAGroupFillsFromThatGroup) {
  show_active();
  test_support::TempDir dir;
  const std::string file = dir.path() + "/名单.csv";
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF" << window_cases::kPeopleTable;
  QWidget* group = window_->control("分组框4");
  std::vector<QString> messages;
  set_message_box_answerer([&](const QString& text, const QString&) { messages.push_back(text); });
  test_support::when_preview_opens([](PeoplePreviewDialog& d) { QTest::keyClick(d.table(), Qt::Key_Return); });
  window_->take_dropped_file(QString::fromStdString(file), group->mapTo(window_.get(), QPoint(5, 5)));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(text("编辑框3_姓名"), QString());
  EXPECT_EQ(text("编辑框4_姓名"), QStringLiteral("张三"));
  EXPECT_EQ(text("编辑框6_手机号"), QStringLiteral("13700137000"));  // on 第二页, which comes to the front
}

TEST_F(WindowTest, AMistypedNumberIsMarkedWhileItStandsAndStillCopies) {
  show_active();
  const QColor marked(kMarkedBackground.r, kMarkedBackground.g, kMarkedBackground.b);
  // The mark as the user sees it (background, tooltip) and a screen reader says it.
  auto mark = [&](std::string_view name) {
    QLineEdit* e = edit(name);
    const QString tip = e->toolTip();
    EXPECT_EQ(e->accessibleDescription(), tip) << name;
    EXPECT_EQ(e->palette().color(QPalette::Active, QPalette::Base), tip.isEmpty() ? QColor(Qt::white) : marked)
        << name;
    return tip;
  };

  // Typed: marked at the last key, and gone once it is put right.
  QLineEdit* id = edit("编辑框2_身份证");
  id->setFocus();
  QTest::keyClicks(id, QStringLiteral("11010519491231002"));
  EXPECT_EQ(mark("编辑框2_身份证"), QStringLiteral("身份证号应为 18 位"));
  QTest::keyClicks(id, QStringLiteral("x"));
  EXPECT_EQ(mark("编辑框2_身份证"), QStringLiteral("身份证号末位应为大写 X"));
  // The mark never stands in the way of a copy, nor changes the text.
  button("按钮2_身份证")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("11010519491231002x"));
  EXPECT_FALSE(button("按钮2_身份证")->isEnabled());
  QTest::keyClick(id, Qt::Key_Backspace);
  QTest::keyClicks(id, QStringLiteral("X"));
  EXPECT_EQ(mark("编辑框2_身份证"), QString());
  EXPECT_EQ(text("编辑框2_身份证"), QStringLiteral("11010519491231002X"));

  // Pasted, with a blank from the page it came from; the limit keeps the blank.
  QLineEdit* phone = edit("编辑框2_手机号");
  QGuiApplication::clipboard()->setText(QStringLiteral(" 13800138000"));
  phone->setFocus();
  QTest::keySequence(phone, QKeySequence::Paste);
  EXPECT_EQ(text("编辑框2_手机号"), QStringLiteral(" 1380013800"));
  EXPECT_EQ(mark("编辑框2_手机号"), QStringLiteral("开头或末尾有空格"));

  // The phone fill: the source and every target follow their new text.
  write("编辑框_全部手机号", QStringLiteral("1380013800"));
  EXPECT_EQ(mark("编辑框_全部手机号"), QStringLiteral("手机号应为 11 位数字"));
  button("按钮_全部页设置")->click();
  for (int n = 1; n <= kGroupCount; ++n)
    EXPECT_EQ(mark(edit_box_name(n, "手机号")), QStringLiteral("手机号应为 11 位数字")) << n;
  write("编辑框_全部手机号", QStringLiteral("13800138000"));
  button("按钮_全部页设置")->click();
  for (int n = 1; n <= kGroupCount; ++n) EXPECT_EQ(mark(edit_box_name(n, "手机号")), QString()) << n;

  // 读取配置: what the file holds is marked as it is loaded, and a box the
  // load empties loses its mark.
  write("编辑框5_姓名", QStringLiteral(" 王五"));
  EXPECT_EQ(mark("编辑框5_姓名"), QStringLiteral("开头或末尾有空格"));
  test_support::TempDir dir;
  const std::string file = dir.path() + "/records.ini";
  std::ofstream(file, std::ios::binary) << window_cases::kOldIdRecords;
  load_records(*window_, RecordFilePlace(file));
  EXPECT_EQ(text("编辑框3_身份证"), QStringLiteral("110105491231002"));
  EXPECT_EQ(mark("编辑框3_身份证"), QStringLiteral("这是 15 位的旧身份证号，应换成 18 位"));
  EXPECT_EQ(mark("编辑框5_姓名"), QString());
  EXPECT_EQ(mark("编辑框2_身份证"), QString());
}

// The same person in two groups, typed or loaded, is marked in both with
// the other group named; the mark goes with the duplicate.
TEST_F(WindowTest, TheSamePersonInTwoGroupsIsMarkedTypedOrLoaded) {
  show_active();
  QLineEdit* id = edit("编辑框10_身份证");
  write("编辑框9_身份证", QStringLiteral("110101198003072514"));
  id->setFocus();
  QTest::keyClicks(id, QStringLiteral("110101198003072514"));
  EXPECT_EQ(edit("编辑框9_身份证")->toolTip(), QStringLiteral("与第十组重复"));
  EXPECT_EQ(id->toolTip(), QStringLiteral("与第九组重复"));
  EXPECT_EQ(id->accessibleDescription(), QStringLiteral("与第九组重复"));
  QTest::keyClick(id, Qt::Key_Backspace);
  EXPECT_EQ(edit("编辑框9_身份证")->toolTip(), QString());

  test_support::TempDir dir;
  const std::string file = dir.path() + "/records.ini";
  std::ofstream(file, std::ios::binary) << window_cases::kDuplicateRecords;
  load_records(*window_, RecordFilePlace(file));
  EXPECT_EQ(edit("编辑框3_身份证")->toolTip(), QStringLiteral("与第七组重复"));
  EXPECT_EQ(edit("编辑框7_身份证")->toolTip(), QStringLiteral("与第三组重复"));
  EXPECT_EQ(id->toolTip(), QString());
}

// 全部恢复 on 配置: after Yes every copy button is usable again and the
// paste keys' mark is back on the first person; No keeps the record of who
// is done. Reached with the keyboard, and named for a screen reader.
TEST_F(WindowTest, RestoreAllAsksThenRestoresEveryGroupAndTheMarkGoesBackToTheFirst) {
  show_active();
  for (int n = 1; n <= 4; ++n) write(edit_box_name(n, "姓名"), QStringLiteral("人员") + QString::number(n));
  for (int n = 1; n <= 3; ++n)
    for (std::string_view key : kFieldKeys) button(copy_button_name(n, key))->click();
  button(copy_button_name(24, "手机号"))->click();
  EXPECT_TRUE(window_->control(group_box_name(4))->property("title").toString().startsWith(QStringLiteral("▶")));
  const std::vector<bool> done = copy_buttons();
  QPushButton* all = button("按钮_全部恢复");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->text(), QStringLiteral("全部恢复"));
  EXPECT_FALSE(all->accessibleName().isEmpty());
  EXPECT_NE(all->focusPolicy() & Qt::TabFocus, 0);

  std::vector<QString> asked;
  bool answer = false;
  set_question_answerer([&](const QString& text, const QString& caption) {
    asked.push_back(caption + "|" + text);
    return answer;
  });
  window_->findChild<QTabBar*>()->setCurrentIndex(5);
  all->setFocus();
  ASSERT_TRUE(all->hasFocus());
  QTest::keyClick(all, Qt::Key_Space);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("全部恢复|"))) << asked[0].toStdString();
  EXPECT_EQ(copy_buttons(), done);

  answer = true;
  QTest::keyClick(all, Qt::Key_Space);
  set_question_answerer(nullptr);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(copy_buttons(), std::vector<bool>(kGroupCount * 3, true));
  EXPECT_TRUE(window_->control(group_box_name(1))->property("title").toString().startsWith(QStringLiteral("▶")));
  EXPECT_FALSE(window_->control(group_box_name(4))->property("title").toString().startsWith(QStringLiteral("▶")));
  EXPECT_EQ(QApplication::focusWidget(), all);  // the page stays; the focus too
}

// The columns, in device pixels, that hold ink (a pixel darker than mid grey)
// inside area; {-1, -1} for none.
std::pair<int, int> ink_columns(const QImage& image, const QRect& area) {
  int first = -1, last = -1;
  for (int x = area.left(); x <= area.right(); ++x)
    for (int y = area.top(); y <= area.bottom(); ++y)
      if (qGray(image.pixel(x, y)) < 128) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// The ink columns of a text drawn alone, in that font at that scale, on a
// white image of that width (logical pixels).
std::pair<int, int> ink_columns_alone(const QFont& font, const QString& text, qreal ratio, int width) {
  QImage alone(QSize(qCeil(width * ratio), qCeil(60 * ratio)), QImage::Format_RGB32);
  alone.setDevicePixelRatio(ratio);
  alone.fill(Qt::white);
  {
    QPainter painter(&alone);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(10, 40), text);
  }
  return ink_columns(alone, alone.rect());
}

// Every group's ID card and phone box shows its whole number, as drawn: the
// ink inside the box's text room is as wide as the whole number drawn alone
// in the box's font, and touches neither edge of the room; the font is the
// largest that does so, and not below a size still easy to read. Run at the
// scales of 96, 120 and 144 DPI (QT_SCALE_FACTOR).
TEST_F(WindowTest, IdCardAndPhoneBoxesShowEveryDigit) {
  show_active();
  for (int n = 1; n <= kGroupCount; ++n) {
    for (const auto& [key, number] : {std::pair{"身份证", window_cases::kWholeIdCardNumber},
                                      std::pair{"手机号", window_cases::kWholePhoneNumber}}) {
      const std::string name = edit_box_name(n, key);
      auto* e = qobject_cast<FieldEdit*>(window_->control(name));
      ASSERT_NE(e, nullptr);
      write(name, qs(number));
      e->setCursorPosition(static_cast<int>(e->text().size()));
      const QImage drawn = e->grab().toImage();
      const qreal ratio = drawn.devicePixelRatio();
      // The room inside the frame and the margins, in device pixels.
      QStyleOptionFrame option;
      option.initFrom(e);
      option.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e);
      const QRect contents =
          e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e).marginsRemoved(e->textMargins());
      const QRect room(QPoint(qCeil(contents.left() * ratio), qCeil(contents.top() * ratio)),
                       QPoint(qFloor((contents.right() + 1) * ratio) - 1, qFloor((contents.bottom() + 1) * ratio) - 1));
      // The number drawn alone, in the same font, at the same scale.
      const auto [alone_first, alone_last] = ink_columns_alone(e->font(), e->text(), ratio, 400);
      const auto [first, last] = ink_columns(drawn, room);
      ASSERT_GE(first, 0) << name << ": no digit drawn";
      EXPECT_GT(first, room.left()) << name << ": the first digit is cut";
      EXPECT_LT(last, room.right()) << name << ": the last digit is cut";
      EXPECT_GE(last - first, alone_last - alone_first - 1) << name << ": a digit is out of view";
      if (n == 1)
        std::printf("%s at scale %.2f: %d device px of ink in %d device px of room, font %d px\n", name.c_str(),
                    ratio, last - first + 1, room.width(), e->font().pixelSize());
      // The face is the largest that fits the widest number (the cursor's
      // pixel after it counts, or the box scrolls), and never below three
      // quarters of the normal size: 9 px at the normal 12.
      const int normal = window_->font().pixelSize(), pixels = e->font().pixelSize();
      EXPECT_GE(pixels, std::lround(normal * 0.75)) << name << ": the digits are drawn too small to read";
      EXPECT_LE(pixels, normal) << name;
      if (pixels < normal) {
        QFont larger = e->font();
        larger.setPixelSize(pixels + 1);
        const QString widest = qs(kWidestIdCardNumber);
        const int room_width = contents.width() - 2 * 2;  // QLineEdit keeps two pixels free on either side
        EXPECT_GT(qCeil(QFontMetricsF(larger).horizontalAdvance(widest)) + 1, room_width)
            << name << ": " << pixels + 1 << " px would fit as well";
      }
    }
    // The other boxes keep the normal font.
    EXPECT_EQ(edit(edit_box_name(n, "姓名"))->font().pixelSize(), window_->font().pixelSize());
  }
}

// The pixels a widget's captions put on the screen inside `area` (logical
// pixels): where a grab of the widget differs from one with its captions
// drawn in a clear colour. In device pixels, and in the grab's coordinates;
// null when nothing is drawn there.
QRect caption_ink(QWidget* w, const QRect& area) {
  const QImage with = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPalette kept = w->palette();
  QPalette clear = kept;
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    clear.setColor(role, Qt::transparent);
  w->setPalette(clear);
  const QImage without = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  w->setPalette(kept);
  const qreal ratio = with.devicePixelRatio();
  const QRect device = QRect(QPoint(qFloor(area.left() * ratio), qFloor(area.top() * ratio)),
                             QPoint(qCeil((area.right() + 1) * ratio) - 1, qCeil((area.bottom() + 1) * ratio) - 1))
                           .intersected(with.rect());
  QRect ink;
  for (int y = device.top(); y <= device.bottom(); ++y)
    for (int x = device.left(); x <= device.right(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
  return ink;
}

// The page captions are drawn whole and as large as the group titles beside
// them: each caption's ink lies inside its tab, clear of the strip's edges,
// as wide as the caption drawn alone in the same face (not squeezed), and as
// tall as a group title's (第一页 and 第一组 share their tallest glyph), in a
// face no smaller than the titles'. Run at the scales of 96, 120 and 144 DPI (QT_SCALE_FACTOR).
TEST_F(WindowTest, PageCaptionsAreWholeAndAsLargeAsTheGroupTitles) {
  show_active();
  auto* strip = window_->findChild<QTabBar*>(QStringLiteral("选项卡"));
  auto* group = qobject_cast<QGroupBox*>(window_->control(group_box_name(1)));
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(group, nullptr);
  EXPECT_GE(QFontInfo(strip->font()).pixelSize(), QFontInfo(group->font()).pixelSize())
      << "the page captions are set in a smaller face than the group titles";
  // The title, above the group's first row of controls (whose captions
  // change colour with it).
  const QRect title = caption_ink(group, QRect(0, 0, group->width(), window_->control("标签1")->y()));
  ASSERT_FALSE(title.isNull());
  for (int selected : {0, 3}) {
    strip->setCurrentIndex(selected);
    for (int page = 0; page < strip->count(); ++page) {
      SCOPED_TRACE(page_caption(page) + (page == selected ? " (selected)" : ""));
      const QRect tab = strip->tabRect(page);
      const QRect ink = caption_ink(strip, QRect(tab.left(), 0, tab.width(), strip->height()));
      ASSERT_FALSE(ink.isNull()) << "no caption drawn";
      const qreal ratio = strip->grab().devicePixelRatio();
      // Clear of the tab's sides and of the strip's top and bottom rows.
      EXPECT_GT(ink.left(), qFloor(tab.left() * ratio)) << "the caption is cut or runs out of its tab";
      EXPECT_LT(ink.right(), qCeil((tab.right() + 1) * ratio) - 1) << "the caption is cut or runs out of its tab";
      EXPECT_GT(ink.top(), 0) << "the caption's top is cut";
      EXPECT_LT(ink.bottom(), qCeil(strip->height() * ratio) - 1) << "the caption's foot is cut";
      if (page == 0) {
        if (selected == 0)
          std::printf("at scale %.2f: 第一页 %d x %d device px of ink in a strip %d high; 第一组 %d x %d; faces %d "
                      "and %d px\n",
                      ratio, ink.width(), ink.height(), qCeil(strip->height() * ratio), title.width(),
                      title.height(), QFontInfo(strip->font()).pixelSize(), QFontInfo(group->font()).pixelSize());
        EXPECT_GE(ink.height(), title.height()) << "the page captions are drawn smaller than the group titles";
      }
      // As wide as the caption drawn alone in the strip's face: not squeezed.
      const auto [first, last] = ink_columns_alone(strip->font(), strip->tabText(page), ratio, 200);
      EXPECT_GE(ink.width(), last - first) << "the caption is squeezed";
    }
  }
  strip->setCurrentIndex(0);
}

TEST_F(WindowTest, ANameTooLongForItsBoxShowsWholeInTheTooltipWithTheMarksReason) {
  write("编辑框1_姓名", qs(window_cases::kLongName));
  EXPECT_EQ(edit("编辑框1_姓名")->toolTip(), qs(window_cases::kLongName));
  write("编辑框1_姓名", QStringLiteral(" ") + qs(window_cases::kLongName));
  EXPECT_EQ(edit("编辑框1_姓名")->toolTip(), QStringLiteral(" ") + qs(window_cases::kLongName) +
                                                 QStringLiteral("\n开头或末尾有空格"));
  // A name that fits has no tip, a mark only its reason.
  write("编辑框1_姓名", QStringLiteral("张三"));
  EXPECT_EQ(edit("编辑框1_姓名")->toolTip(), QString());
  write("编辑框1_姓名", QStringLiteral("张三 "));
  EXPECT_EQ(edit("编辑框1_姓名")->toolTip(), QStringLiteral("开头或末尾有空格"));
}

TEST_F(WindowTest, TabVisitsTheFirstPagesPeopleInOrder) {
  show_active();
  edit("编辑框1_姓名")->setFocus();
  std::vector<QString> visited{QApplication::focusWidget()->objectName()};
  for (int i = 0; i < 14; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget()->objectName());
  }
  std::vector<QString> people;
  for (int n = 1; n <= 5; ++n)
    for (std::string_view key : kFieldKeys) people.push_back(qs(edit_box_name(n, key)));
  EXPECT_EQ(visited, people);
  // Then the page's buttons; Shift+Tab from the first box goes to the strip.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("按钮1_恢复"));
  edit("编辑框1_姓名")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("选项卡"));
}

TEST_F(WindowTest, EscClosesTheWindowFromAnEditBox) {
  show_active();
  QLineEdit* e = edit("编辑框1_身份证");
  e->setFocus();
  QTest::keyClicks(e, QStringLiteral("1101"));
  ASSERT_TRUE(window_->isVisible());
  QTest::keyClick(e, Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(WindowTest, StartGreetsFirstThenShowsPageOneCentredWithFocusInTheAllPagesPhoneBox) {
  int greetings = 0;
  bool shown_while_greeting = true;
  set_message_box_answerer([&](const QString& text, const QString& caption) {
    ++greetings;
    shown_while_greeting = window_->isVisible();
    EXPECT_EQ(text, QStringLiteral("希望本软件能提高您预约纪念币的成功率，感谢您的使用。"));
    EXPECT_EQ(caption, QStringLiteral("信息："));
  });
  window_->start();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  EXPECT_EQ(greetings, 1);
  EXPECT_FALSE(shown_while_greeting);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->current_page(), 0);
  QWidget* phone = window_->control("编辑框_全部手机号");
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == phone; }, 2000));
  // Typing goes there, though its page is not in front.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("139"));
  EXPECT_EQ(text("编辑框_全部手机号"), QStringLiteral("139"));
  EXPECT_EQ(window_->current_page(), 0);

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window_->frameGeometry().topLeft(),
            QPoint((screen.width() - 320) / 2, (screen.height() - 700) / 2));
  // Fixed size, no maximise box.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

TEST_F(WindowTest, OnTopFollowsTheCheckBoxAndTheWindowStaysWhereItWas) {
  show_active();
  const QRect place = window_->geometry();
  auto* box = qobject_cast<QCheckBox*>(window_->control("选择框_窗口置顶"));
  for (bool on : {true, false, true}) {
    box->click();
    EXPECT_EQ(box->isChecked(), on);
    EXPECT_EQ(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
    EXPECT_EQ(window_->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), on);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->geometry(), place);
  }
}

TEST_F(WindowTest, TimerPeriodAndStatusBarThroughTheWindowInterface) {
  MainWindow fresh(main_window_events());
  EXPECT_EQ(fresh.timer_period("时钟"), 900);
  fresh.set_timer_period("时钟", 0);
  EXPECT_EQ(fresh.timer_period("时钟"), 0);

  window_->set_status_text(utf8_to_text("     当前北京时间为：2024年1月1日𠮷"));
  EXPECT_EQ(window_->status_text(), QStringLiteral("     当前北京时间为：2024年1月1日𠮷"));
  window_->set_status_tip(utf8_to_text("误差不超过 ±0.02 秒"));
  auto* status = window_->findChild<QLabel*>(QStringLiteral("状态条文本"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->toolTip(), QStringLiteral("误差不超过 ±0.02 秒"));
  window_->set_status_tip({});
  EXPECT_TRUE(status->toolTip().isEmpty());
  window_->set_check_box_ticked("选择框_记住配置", true);
  EXPECT_TRUE(window_->check_box_ticked("选择框_记住配置"));
  // Setting the state is not a click: no handler ran, so the window is not on top.
  window_->set_check_box_ticked("选择框_窗口置顶", true);
  EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
