// The global keys of the Qt window on a real X server (the test runs under an
// Xvfb of its own), with another client holding one of the keys first.
#include <gtest/gtest.h>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include "app/events.h"
#include "app/qt/main_window.h"
#include "text/codepage.h"

namespace {

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(GlobalKeysOnX11, TakenKeyIsNamedAndTheMarkFollowsTheCurrentPerson) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  QProcess holder;
  holder.start(QStringLiteral(LANQILU_KEY_HOLDER), {QStringLiteral("2")});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  ASSERT_EQ(holder.readLine().trimmed(), "held");

  MainWindow w(main_window_events());
  w.set_timer_period("时钟", 0);
  w.start();
  auto* note = qobject_cast<QLabel*>(w.control("标签_全局键"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), qs("全局键 Ctrl+Alt+1 姓名 2 身份证 3 手机号 0 下一组\nCtrl+Alt+2 已被其他程序占用"));
  EXPECT_EQ(qobject_cast<QPushButton*>(w.control("按钮7_身份证"))->toolTip(), qs("全局键 Ctrl+Alt+2"));

  // Typed in by hand on the first page; the next event (a click) marks group
  // 7 as current and brings its page to the front.
  EXPECT_EQ(w.current_page(), 0);
  w.set_edit_text("编辑框7_姓名", utf8_to_text("赵七"));
  w.set_edit_text("编辑框9_手机号", "13900000009");
  w.fire("按钮1_恢复");
  auto title = [&](const char* box) { return qobject_cast<QGroupBox*>(w.control(box))->title(); };
  EXPECT_EQ(title("分组框7"), qs("▶ 第七组"));
  EXPECT_EQ(w.current_page(), 1);

  // Ctrl+Alt+0: group 7 done, group 9 marked, 7 plain again.
  w.fire("热键_下一组");
  EXPECT_FALSE(qobject_cast<QPushButton*>(w.control("按钮7_姓名"))->isEnabled());
  EXPECT_EQ(title("分组框7"), qs("第七组"));
  EXPECT_EQ(title("分组框9"), qs("▶ 第九组"));
  holder.kill();
  holder.waitForFinished(5000);
}

}  // namespace
