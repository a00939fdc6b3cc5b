#include "app/qt/people_preview_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <string>

#include "text/codepage.h"
#include "window/record_groups.h"

namespace {

QString from_text(const Text& t) { return QString::fromStdString(text_to_utf8(t)); }

// Rows the table asks room for before it scrolls: every person read, at
// least a few.
constexpr int kFewestRowsInView = 5;
// Passed-over lines in view before their list scrolls.
constexpr int kPassedInView = 4;

// The table of people: Space toggles the tick of the row in focus, whichever
// cell of it has the focus; Tab leaves the table instead of walking its cells.
class PeopleTable : public QTableWidget {
public:
  PeopleTable(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {}
  QSize preferred;  // 25 rows (or all there are) with every column whole

  QSize sizeHint() const override { return preferred.isValid() ? preferred : QTableWidget::sizeHint(); }
  QSize minimumSizeHint() const override { return QSize(160, 80); }

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
      if (QTableWidgetItem* tick = item(currentIndex().row(), PeoplePreviewDialog::kTick)) {
        tick->setCheckState(tick->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return e->accept();
      }
    }
    QTableWidget::keyPressEvent(e);
  }
};

// The list of lines passed over, a few lines tall.
class PassedList : public QListWidget {
public:
  using QListWidget::QListWidget;
  QSize sizeHint() const override {
    const int lines = std::clamp(count(), 1, kPassedInView);
    const int row = std::max(sizeHintForRow(0), fontMetrics().height() + 2);
    return QSize(QListWidget::sizeHint().width(), lines * row + 2 * frameWidth() + 2);
  }
  QSize minimumSizeHint() const override {
    return QSize(80, std::min(sizeHint().height(), 2 * fontMetrics().height()));
  }
};

QTableWidgetItem* read_only_item(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

PeoplePreviewDialog::PeoplePreviewDialog(const PeoplePreview& preview, QWidget* parent)
    : QDialog(parent), preview_(preview) {
  setObjectName(QStringLiteral("填入名单"));
  setWindowTitle(QStringLiteral("填入名单"));
  // The main window's own face and size of letters, whatever the desktop's default.
  if (parent != nullptr) setFont(parent->font());
  setWindowModality(Qt::ApplicationModal);

  const int people = static_cast<int>(preview_.people.size());
  intro_ = new QLabel(from_text(preview_summary(preview_)), this);
  intro_->setWordWrap(true);

  clear_ = new QCheckBox(this);
  clear_->setObjectName(QStringLiteral("清空后面的组"));
  clear_->setChecked(false);
  // Each person once: on unless the user turns it off.
  duplicates_ = new QCheckBox(this);
  duplicates_->setObjectName(QStringLiteral("清空重复的组"));
  duplicates_->setChecked(true);
  // A caption from the start: an empty check box is lower than one with a line.
  clear_->setText(QStringLiteral("同时清空第二十五组"));
  duplicates_->setText(clear_->text());

  auto* table = new PeopleTable(people, kColumnCount, this);
  table_ = table;
  table_->setObjectName(QStringLiteral("名单表格"));
  table_->setAccessibleName(QStringLiteral("读到的人员"));
  table_->setHorizontalHeaderLabels({QStringLiteral("填入"), QStringLiteral("组"), QStringLiteral("姓名"),
                                     QStringLiteral("身份证"), QStringLiteral("手机号"), QStringLiteral("备注")});
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setTabKeyNavigation(false);
  // A note wider than the screen leaves wraps onto more lines of its row
  // rather than being cut.
  table_->setWordWrap(true);
  table_->setTextElideMode(Qt::ElideNone);
  table_->horizontalHeader()->setHighlightSections(false);
  // Rows as tall as a line of text needs, not the style's roomy default, so
  // that 25 of them fit on a screen at 144 DPI.
  const int row_height =
      std::max(table_->fontMetrics().height(), table_->style()->pixelMetric(QStyle::PM_IndicatorHeight)) + 6;
  table_->verticalHeader()->setMinimumSectionSize(row_height);
  table_->verticalHeader()->setDefaultSectionSize(row_height);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  for (int row = 0; row < people; ++row) {
    const PreviewPerson& p = preview_.people[static_cast<std::size_t>(row)];
    auto* tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // A person the reader is unsure of starts unticked: filling it is the user's choice.
    tick->setCheckState(p.start_ticked ? Qt::Checked : Qt::Unchecked);
    table_->setItem(row, kTick, tick);
    table_->setItem(row, kGroup, read_only_item({}));
    table_->setItem(row, kName, read_only_item(from_text(p.name)));
    table_->setItem(row, kId, read_only_item(from_text(p.id)));
    table_->setItem(row, kPhone, read_only_item(from_text(p.phone)));
    table_->setItem(row, kNote, read_only_item({}));
  }
  // Every column as wide as its widest cell; the group column as wide as the
  // longest group's title, whichever rows come to hold it.
  refresh();
  if (people > 0) table_->item(0, kGroup)->setText(QString::fromStdString(group_title(kGroupCount)));
  table_->resizeColumnsToContents();
  // The note column asks for its longest note whole, yet stretches over
  // whatever width the dialog has: where the screen is narrower, its notes
  // wrap (a stretched last section never shrinks below the width it had).
  const int note_width = std::max(table_->columnWidth(kNote), widest_note());
  table_->setColumnWidth(kNote, table_->fontMetrics().horizontalAdvance(QStringLiteral("号码已规范：")));
  refresh();
  table_->horizontalHeader()->setStretchLastSection(true);
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!refreshing_ && item->column() == kTick) refresh();
  });

  passed_label_ = new QLabel(from_text(passed_lines_caption(preview_)), this);
  passed_ = new PassedList(this);
  passed_->setObjectName(QStringLiteral("未读入的行"));
  passed_->setAccessibleName(QStringLiteral("没有读入的行"));
  passed_label_->setBuddy(passed_);
  // As tall as its lines (up to four); room to spare goes to the table.
  passed_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  for (const Text& line : preview_.passed_lines) passed_->addItem(from_text(line));
  passed_label_->setVisible(!preview_.passed_lines.empty());
  passed_->setVisible(!preview_.passed_lines.empty());


  auto* buttons = new QDialogButtonBox(this);
  fill_ = buttons->addButton(QStringLiteral("填入"), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  fill_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  // The ticks that come and go with the ticks of the rows stack at the top
  // of their own room, so that a hidden one leaves no band above a shown one.
  ticks_ = new QWidget(this);
  auto* ticks_layout = new QVBoxLayout(ticks_);
  ticks_layout->setContentsMargins(0, 0, 0, 0);
  ticks_layout->setSpacing(layout->spacing());
  ticks_layout->addWidget(duplicates_);
  ticks_layout->addWidget(clear_);
  ticks_layout->addStretch(1);
  layout->addWidget(intro_);
  layout->addWidget(table_, 1);
  layout->addWidget(passed_label_);
  layout->addWidget(passed_);
  layout->addWidget(ticks_);
  layout->addWidget(buttons);

  setTabOrder(table_, passed_);
  setTabOrder(passed_, duplicates_);
  setTabOrder(duplicates_, clear_);
  if (people > 0) table_->setCurrentCell(0, kTick);

  // 25 rows and every column whole, as far as the table's frame goes.
  const int frame = 2 * table_->frameWidth();
  int width = frame;
  for (int c = 0; c < kNote; ++c) width += table_->columnWidth(c);
  width += note_width + table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table_);
  const int rows = std::max(people, kFewestRowsInView);
  const int height = frame + table_->horizontalHeader()->sizeHint().height() + rows * row_height;
  table->preferred = QSize(width, height);
  fit_to_screen();
}

std::vector<bool> PeoplePreviewDialog::ticks() const {
  std::vector<bool> ticked;
  for (int row = 0; row < table_->rowCount(); ++row)
    ticked.push_back(table_->item(row, kTick)->checkState() == Qt::Checked);
  return ticked;
}

PreviewChoice PeoplePreviewDialog::choice() const {
  return PreviewChoice{ticks(), !clear_->isHidden() && clear_->isChecked(),
                       !duplicates_->isHidden() && duplicates_->isChecked()};
}

void PeoplePreviewDialog::refresh() {
  refreshing_ = true;
  const std::vector<bool> ticked = ticks();
  const std::vector<PreviewRow> rows = preview_rows(preview_, ticked);
  const QColor greyed = palette().color(QPalette::Disabled, QPalette::Text);
  for (int row = 0; row < table_->rowCount(); ++row) {
    const PreviewRow& r = rows[static_cast<std::size_t>(row)];
    const bool on = ticked[static_cast<std::size_t>(row)];
    QTableWidgetItem* tick = table_->item(row, kTick);
    // What a screen reader says for the tick's cell, beside its checked state.
    tick->setData(Qt::AccessibleTextRole, on ? QStringLiteral("填入") : QStringLiteral("不填入"));
    table_->item(row, kGroup)->setText(from_text(r.group));
    QTableWidgetItem* note = table_->item(row, kNote);
    note->setText(from_text(r.note));
    note->setToolTip(note->text());
    // Unticked rows and rows past 第二十五组 are not filled: greyed.
    for (int c = kGroup; c < kColumnCount; ++c) {
      QTableWidgetItem* cell = table_->item(row, c);
      if (on && !r.beyond_last)
        cell->setData(Qt::ForegroundRole, QVariant());
      else
        cell->setForeground(greyed);
    }
  }
  // A hidden tick keeps its last caption, and with it its height.
  const QString caption = from_text(clear_later_caption(preview_, ticked));
  if (!caption.isEmpty()) clear_->setText(caption);
  clear_->setVisible(!caption.isEmpty());
  const QString duplicates = from_text(clear_duplicates_caption(preview_, ticked));
  if (!duplicates.isEmpty()) duplicates_->setText(duplicates);
  duplicates_->setVisible(!duplicates.isEmpty());
  // With the room to show every row, the table takes the ticks' room while
  // neither shows and gives it back when one comes: its rows stay in view.
  if (ticks_ != nullptr) ticks_->setVisible(keep_tick_room_ || !clear_->isHidden() || !duplicates_->isHidden());
  refreshing_ = false;
}

int PeoplePreviewDialog::widest_note() const {
  // The person's own notes, then the longest a group can add: "超出第二十五组"
  // or "将替换：" and the longest of what the groups hold.
  const QFontMetrics metrics = table_->fontMetrics();
  int widest_now = 0;
  for (const Text& now : preview_.groups_now) widest_now = std::max(widest_now, metrics.horizontalAdvance(from_text(now)));
  int widest = 0;
  for (const PreviewPerson& p : preview_.people) {
    PeoplePreview alone{kGroupCount + 1, {p}, {}, {}, {}};
    const int own = metrics.horizontalAdvance(from_text(preview_rows(alone, {})[0].note));
    PeoplePreview plain{1, {p}, {}, {}, {}};
    const int replacing = metrics.horizontalAdvance(from_text(preview_rows(plain, {})[0].note)) +
                          (widest_now > 0 ? metrics.horizontalAdvance(QStringLiteral("；将替换：")) + widest_now : 0);
    widest = std::max({widest, own, replacing});
  }
  // The room a cell keeps on either side of its text.
  const int margin = 2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1);
  return widest + margin + 2;
}

void PeoplePreviewDialog::fit_to_screen() {
  QWidget* owner = parentWidget();
  QScreen* screen = owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  // Sized with room for both ticks, whether they show now or not.
  ticks_->setVisible(true);
  ticks_->setMinimumHeight(duplicates_->sizeHint().height() + ticks_->layout()->spacing() + clear_->sizeHint().height());
  layout()->invalidate();
  QSize size = sizeHint().expandedTo(minimumSizeHint());
  if (screen == nullptr) {
    resize(size);
    return;
  }
  // The frame the window system puts around the main window is the best
  // guess of this window's own before it is shown.
  const QMargins m = owner != nullptr && owner->windowHandle() != nullptr ? owner->windowHandle()->frameMargins()
                                                                         : QMargins();
  const QRect area = screen->availableGeometry();
  const QSize room(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
  if (size.width() > room.width()) {
    // Narrower than every note on one line: the note column gets what is
    // left and its notes wrap, so the rows grow; the table asks for them.
    auto* table = static_cast<PeopleTable*>(table_);
    const QMargins inside = layout()->contentsMargins();
    int note_width = room.width() - inside.left() - inside.right() - 2 * table_->frameWidth() -
                     table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table_);
    for (int c = 0; c < kNote; ++c) note_width -= table_->columnWidth(c);
    QStyleOptionViewItem option;
    option.initFrom(table_);
    option.features |= QStyleOptionViewItem::WrapText;
    option.rect = QRect(0, 0, std::max(note_width, 1), table_->rowHeight(0));
    int rows_height = 0;
    for (int row = 0; row < table_->rowCount(); ++row)
      rows_height += std::max(table_->rowHeight(row),
                              table_->itemDelegate()->sizeHint(option, table_->model()->index(row, kNote)).height());
    const int fewest = kFewestRowsInView * table_->verticalHeader()->defaultSectionSize();
    table->preferred.setHeight(2 * table_->frameWidth() + table_->horizontalHeader()->sizeHint().height() +
                               std::max(rows_height, fewest));
    table_->updateGeometry();
    layout()->invalidate();
    size.setHeight(sizeHint().expandedTo(minimumSizeHint()).height());
  }
  // Only where the screen bounds the dialog can a tick's coming take rows
  // from the table: there the ticks keep their room below them.
  keep_tick_room_ = size.height() > room.height();
  if (!keep_tick_room_) ticks_->setMinimumHeight(0);
  refresh();
  size = size.boundedTo(room);
  resize(size);
  const QSize outer(size.width() + m.left() + m.right(), size.height() + m.top() + m.bottom());
  // Over the middle of the main window, then inside the screen; where the
  // screen is smaller, the title bar (the way to move it) stays in view.
  const QPoint centre = owner != nullptr && owner->isVisible() ? owner->frameGeometry().center() : area.center();
  int x = centre.x() - outer.width() / 2, y = centre.y() - outer.height() / 2;
  x = std::max(area.left(), std::min(x, area.left() + area.width() - outer.width()));
  y = std::max(area.top(), std::min(y, area.top() + area.height() - outer.height()));
  move(x, y);
}

void PeoplePreviewDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  table_->setFocus(Qt::OtherFocusReason);
  activateWindow();
}
