// A single-line edit box whose length limit holds for what the user types or
// pastes but never for text the program writes, and which keeps only the first
// line of anything pasted into it.
#pragma once

#include <QLineEdit>
#include <QPalette>
#include <functional>

class FieldEdit : public QLineEdit {
  Q_OBJECT
public:
  // typed_limit: characters the user may bring the text up to; 0 for none.
  FieldEdit(int typed_limit, QWidget* parent = nullptr);

  // Replaces the whole text, uncut.
  void set_text_whole(const QString& text);
  int typed_limit() const { return typed_limit_; }
  // A soft mark: the background and the reason as tooltip and accessible
  // description. An empty reason gives the box its plain look back.
  void set_mark(const QString& reason, const QColor& background);
  // Small margins and the font at the largest pixel size, not above
  // normal_pixels, at which widest shows whole in the box; never below
  // floor_pixels.
  void fit_font_to(const QString& widest, int normal_pixels, int floor_pixels);
  // The room the box leaves its text, and the width a text takes there.
  int text_room() const;
  int text_width(const QString& text) const;

  // Offered every paste (Ctrl+V, Shift+Insert, the context menu's paste)
  // with the clipboard's text first; true when it took the paste, and the
  // box pastes nothing itself.
  using PasteTaker = std::function<bool(const QString& text)>;
  void set_paste_taker(PasteTaker taker) { paste_taker_ = std::move(taker); }
  // A paste as the user's keys or menu make it.
  void paste_as_user();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // A dropped file is the window's, not text for the box.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  class InputRule;
  friend class InputRule;

  int typed_limit_;
  bool writing_ = false;  // the program, not the user, is changing the text
  QString accepted_;      // the text before the change being checked
  bool marked_ = false;
  QPalette plain_;        // the look before the mark
  PasteTaker paste_taker_;
  QString reason_;        // of the mark, empty when none

  // The tooltip: the whole text when the box cannot show it, then the reason.
  void update_tip();
};
