// The 填入名单 dialog on Qt Widgets: every person read from a paste or a
// dropped file in a table with a tick each, the lines passed over below it,
// and the offer to clear later groups. What the rows say comes from
// preview_rows(), so both builds say the same.
#pragma once

#include <QDialog>
#include <vector>

#include "window/people_preview.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class PeoplePreviewDialog : public QDialog {
  Q_OBJECT
public:
  // The table's columns.
  enum Column { kTick, kGroup, kName, kId, kPhone, kNote, kColumnCount };

  PeoplePreviewDialog(const PeoplePreview& preview, QWidget* parent);

  // The ticks and the clear tick as they stand (the answer once 填入 is chosen).
  PreviewChoice choice() const;

  QTableWidget* table() const { return table_; }
  QListWidget* passed_lines() const { return passed_; }
  QCheckBox* clear_later() const { return clear_; }
  QCheckBox* clear_duplicates() const { return duplicates_; }
  QPushButton* fill_button() const { return fill_; }
  QPushButton* cancel_button() const { return cancel_; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  std::vector<bool> ticks() const;
  // The group column, the notes, the greying and the clear tick for the present ticks.
  void refresh();
  // The note column as wide as the longest note any ticks can give.
  int widest_note() const;
  // The size for 25 rows with every column whole, then no larger than the
  // screen leaves, and the place: over the main window, inside the screen.
  void fit_to_screen();

  PeoplePreview preview_;
  QLabel* intro_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* passed_label_ = nullptr;
  QListWidget* passed_ = nullptr;
  QCheckBox* clear_ = nullptr;
  QCheckBox* duplicates_ = nullptr;
  QWidget* ticks_ = nullptr;  // the two ticks, one under the other
  // Where the screen bounds the table: the ticks' room is kept (below them)
  // whether they show or not, so that the table keeps its rows.
  bool keep_tick_room_ = false;
  QPushButton* fill_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool refreshing_ = false;
};
