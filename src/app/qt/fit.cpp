// The window on its screen: its outer size fitted around the frame, centred
// on the work area, and the number boxes' fonts fitted to their numbers.
#include "app/qt/main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>
#include <algorithm>

#include "app/first_use.h"
#include "app/qt/field_edit.h"

// Centred on what panels and task bars leave of the primary screen. Where the
// window is larger than that area it keeps to the top left, so that the title
// bar (and with it the way to move the window) stays reachable.
void MainWindow::centre() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + std::max(0, (area.width() - outer_width_) / 2),
         area.y() + std::max(0, (area.height() - outer_height_) / 2));
  }
}

void MainWindow::show_centred() {
  centre();
  show();
}

// The layout fills the client area of a window of the fixed outer size; once
// the window system tells the frame it puts around it, the client area takes
// what is left, and the status bar stays along its bottom edge.
void MainWindow::fit_outer_size() {
  QWindow* handle = windowHandle();
  if (fitted_ || handle == nullptr) return;
  const QMargins m = handle->frameMargins();
  if (m.isNull()) return;
  fitted_ = true;
  const QSize client(outer_width_ - m.left() - m.right(), outer_height_ - m.top() - m.bottom());
  if (client.width() <= 0 || client.height() <= 0) return;
  if (client != size()) {
    setFixedSize(client);
    if (status_bar_ != nullptr)
      status_bar_->setGeometry(0, client.height() - status_bar_->height(), client.width(),
                               status_bar_->height());
  }
  // The first placement could not count the frame yet; centre the whole window now.
  centre();
}

// The groups' ID card and phone boxes show every character of the longest number.
void MainWindow::fit_number_boxes() {
  const QString widest = QString::fromUtf8(kWidestIdCardNumber.data(), static_cast<qsizetype>(kWidestIdCardNumber.size()));
  for (const auto& [name, w] : controls_)
    if (auto* edit = qobject_cast<FieldEdit*>(w); edit != nullptr && shows_whole_number(name))
      edit->fit_font_to(widest, font().pixelSize(), number_font_floor(font().pixelSize()));
}
