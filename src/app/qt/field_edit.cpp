#include "app/qt/field_edit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <algorithm>
#include <cmath>

// QLineEdit::setMaxLength would also cut text set by the program, so the
// limit is applied here instead, to the stretch that an edit inserted: the
// validator sees every change, whether typed, pasted, dropped or committed
// by an input method.
class FieldEdit::InputRule : public QValidator {
public:
  explicit InputRule(FieldEdit* edit) : QValidator(edit), edit_(edit) {}

  State validate(QString& input, int& pos) const override {
    if (!edit_->writing_) trim_inserted(input, pos);
    edit_->accepted_ = input;
    return Acceptable;
  }

private:
  void trim_inserted(QString& input, int& pos) const {
    const QString& before = edit_->accepted_;
    pos = std::clamp(pos, 0, static_cast<int>(input.size()));
    // After an edit the text is: what stood before the edit point, the
    // inserted stretch, then the old tail; the cursor ends the stretch.
    const int tail = static_cast<int>(input.size()) - pos;
    const int head_max = std::clamp(static_cast<int>(before.size()) - tail, 0, pos);
    int start = 0;
    while (start < head_max && before[start] == input[start]) ++start;
    QString inserted = input.mid(start, pos - start);
    if (inserted.isEmpty()) return;

    const int old_size = static_cast<int>(inserted.size());
    // A single-line box keeps the first line of what was pasted, as a
    // spreadsheet cell brings its own CR LF.
    for (int i = 0; i < inserted.size(); ++i) {
      if (inserted[i] == u'\r' || inserted[i] == u'\n') {
        inserted.truncate(i);
        break;
      }
    }
    if (edit_->typed_limit_ > 0) {
      const int others = static_cast<int>(input.size()) - old_size;
      const int room = std::max(0, edit_->typed_limit_ - others);
      if (inserted.size() > room) {
        inserted.truncate(room);
        // Never leave half of a surrogate pair.
        if (!inserted.isEmpty() && inserted.back().isHighSurrogate()) inserted.chop(1);
      }
    }
    if (inserted.size() == old_size) return;
    input = input.left(start) + inserted + input.mid(pos);
    pos = start + static_cast<int>(inserted.size());
  }

  FieldEdit* edit_;
};

FieldEdit::FieldEdit(int typed_limit, QWidget* parent)
    : QLineEdit(parent), typed_limit_(typed_limit) {
  setValidator(new InputRule(this));
  connect(this, &QLineEdit::textChanged, this, &FieldEdit::update_tip);
}

void FieldEdit::set_text_whole(const QString& text) {
  // The same text written again (a load, a fill of the same phone) is no
  // change: the user's caret and undo stay.
  if (text == this->text()) {
    accepted_ = text;
    return;
  }
  writing_ = true;
  setText(text);
  writing_ = false;
  accepted_ = this->text();
}

void FieldEdit::set_mark(const QString& reason, const QColor& background) {
  // Every key brings a check, mostly with the same outcome: a screen reader
  // says each change of the description, so only a new sentence is one.
  if (reason == accessibleDescription() && marked_ == !reason.isEmpty()) return;
  if (reason.isEmpty()) {
    if (marked_) setPalette(plain_);
    marked_ = false;
  } else {
    if (!marked_) plain_ = palette();
    marked_ = true;
    QPalette p = plain_;
    p.setColor(QPalette::Active, QPalette::Base, background);
    p.setColor(QPalette::Inactive, QPalette::Base, background);
    setPalette(p);
  }
  reason_ = reason;
  update_tip();
  // A screen reader says it with the box.
  setAccessibleDescription(reason);
}

void FieldEdit::paste_as_user() {
  if (isReadOnly()) return;
  if (paste_taker_) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard != nullptr ? clipboard->text(QClipboard::Clipboard) : QString();
    if (!text.isEmpty() && paste_taker_(text)) return;
  }
  paste();
}

void FieldEdit::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Paste) {
    paste_as_user();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void FieldEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // The standard menu's paste goes straight to QLineEdit::paste; this one
  // offers the text to the taker first. The action is known by that
  // connection, whatever language its caption is in.
  // (Qt versions connect it by name or by member.)
  for (QAction* action : menu->actions()) {
    const bool by_name = disconnect(action, SIGNAL(triggered()), this, SLOT(paste()));
    const bool by_member = disconnect(action, &QAction::triggered, this, &QLineEdit::paste);
    if (by_name || by_member) connect(action, &QAction::triggered, this, &FieldEdit::paste_as_user);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

namespace {
bool carries_files(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return true;
  return false;
}
}  // namespace

void FieldEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (carries_files(event->mimeData())) return event->ignore();
  QLineEdit::dragEnterEvent(event);
}

void FieldEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (carries_files(event->mimeData())) return event->ignore();
  QLineEdit::dragMoveEvent(event);
}

void FieldEdit::dropEvent(QDropEvent* event) {
  if (carries_files(event->mimeData())) return event->ignore();
  QLineEdit::dropEvent(event);
}

// As QLineEdit lays its text out: the style's contents rectangle less the
// text margins and the two pixels it keeps free on either side.
int FieldEdit::text_room() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents =
      style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
  return contents.width() - 2 * 2;
}

// The cursor's pixel after the text counts: without it the box scrolls.
int FieldEdit::text_width(const QString& text) const {
  return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + 1;
}

void FieldEdit::fit_font_to(const QString& widest, int normal_pixels, int floor_pixels) {
  setTextMargins(0, 0, 0, 0);
  QFont f = font();
  for (int pixels = normal_pixels; pixels >= floor_pixels; --pixels) {
    f.setPixelSize(pixels);
    setFont(f);
    if (text_width(widest) <= text_room()) break;
  }
  update_tip();
}

void FieldEdit::update_tip() {
  QString tip = text_width(text()) > text_room() ? text() : QString();
  if (!reason_.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + reason_;
  if (tip != toolTip()) setToolTip(tip);
}
