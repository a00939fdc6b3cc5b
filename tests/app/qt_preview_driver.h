// Window tests answer the 填入名单 dialog by driving the real one while it is
// open: its modal loop runs the timer that finds it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <utility>
#include <functional>

#include "app/qt/people_preview_dialog.h"

namespace test_support {

// Runs act on the 填入名单 dialog as soon as it is open and active (the
// keyboard's), inside its modal loop; after 3 s open but not active, runs it
// anyway, so that a test fails rather than hangs. act must close the dialog.
inline void when_preview_opens(std::function<void(PeoplePreviewDialog&)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), waited = 0]() mutable {
    auto* dialog = qobject_cast<PeoplePreviewDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    if (QApplication::activeWindow() != dialog && ++waited < 300) return;
    timer->stop();
    timer->deleteLater();
    act(*dialog);
  });
  timer->start();
}

}  // namespace test_support
