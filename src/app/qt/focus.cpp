// Where the keyboard focus goes: the first focus once the window is shown,
// the order of Tab, and the page keys.
#include "app/qt/main_window.h"

#include <QStackedWidget>
#include <QTabBar>
#include <algorithm>

#include "app/first_use.h"

// The next or previous page in a ring; the focus stays on the strip when it
// was there, else it goes to the new page's first control, so that no typing
// lands in a hidden box.
void MainWindow::turn_page(int step) {
  if (tab_bar_ == nullptr || tab_bar_->count() == 0) return;
  const int count = tab_bar_->count();
  const int page = ((std::max(tab_bar_->currentIndex(), 0) + step) % count + count) % count;
  tab_bar_->setCurrentIndex(page);
  if (tab_bar_->hasFocus()) return;
  QWidget* holder = pages_->widget(page);
  for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
    if (holder->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

// Qt hands the first focus out after the window's activation, and passes
// over a box on a page that is not in front; so the box chosen before the
// window was shown takes it right after.
void MainWindow::give_pending_focus() {
  if (pending_focus_ == nullptr) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (pending_focus_ != nullptr) pending_focus_->setFocus(Qt::OtherFocusReason);
        pending_focus_ = nullptr;
      },
      Qt::QueuedConnection);
}

// Tab walks the people first; the controls of the pages not in front are
// hidden, and Qt passes over them.
void MainWindow::apply_tab_order(const WindowLayout& window_layout) {
  QWidget* previous = nullptr;
  for (const std::string& name : tab_order(window_layout)) {
    const ControlDef* c = find_control(window_layout, name);
    // The strip, not the widget that holds it and the pages, takes the focus.
    QWidget* w = c != nullptr && c->kind == ControlKind::tab_control ? tab_bar_ : control(name);
    if (w == nullptr) continue;
    if (previous != nullptr) setTabOrder(previous, w);
    previous = w;
  }
}
