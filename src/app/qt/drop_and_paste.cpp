// People coming in: a table pasted into an edit box or a file dropped on the
// window, handed to the event table, and the 填入名单 dialog it asks with.
#include "app/qt/main_window.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "app/qt/people_preview_dialog.h"
#include "text/codepage.h"

namespace {

// The first local file a drag carries; empty when none.
QString dragged_file(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

}  // namespace

// A paste into one of the edit boxes, offered to the event table first: a
// table of people is taken there, and the box pastes nothing itself.
bool MainWindow::take_paste(const std::string& edit_box, const QString& text) {
  return events_.paste(*this, edit_box, utf8_to_text(text.toStdString()));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (!dragged_file(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* e) {
  if (!dragged_file(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
  const QString file = dragged_file(e->mimeData());
  if (file.isEmpty()) return;
  e->acceptProposedAction();
  take_dropped_file(file, e->position().toPoint());
}

void MainWindow::take_dropped_file(const QString& local_file, const QPoint& pos) {
  // The path only names the file to read, in the file system's own encoding.
  events_.drop(*this, std::filesystem::path(QFile::encodeName(local_file).toStdString()), group_at(pos));
}

// The record group whose box lies under pos (window coordinates), 0 for none.
int MainWindow::group_at(const QPoint& pos) const {
  const QWidget* under = childAt(pos);
  for (int n = 1; n <= kGroupCount && under != nullptr; ++n) {
    const QWidget* box = control(group_box_name(n));
    if (box != nullptr && (box == under || box->isAncestorOf(under))) return n;
  }
  return 0;
}

std::optional<PreviewChoice> MainWindow::preview_people(const PeoplePreview& preview) {
  // A child of the main window, so it stands in front of it even when the
  // window is kept on top, and is one of our windows for the paste keys.
  PeoplePreviewDialog dialog(preview, isVisible() ? this : nullptr);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.choice();
}
