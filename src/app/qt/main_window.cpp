#include "app/qt/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <algorithm>

#include "app/qt/field_edit.h"
#include "app/unsaved_changes.h"
#include "app/qt/global_keys_x11.h"
#include "app/qt/platform.h"
#include "text/codepage.h"

namespace {

// A task handed back to the GUI thread. The event queue owns it alone, so
// no reference is left with the thread that posted it.
class TaskEvent : public QEvent {
public:
  explicit TaskEvent(std::function<void(Window&)> task) : QEvent(type()), task_(std::move(task)) {}
  static QEvent::Type type() {
    static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
  }
  void run(Window& window) { task_(window); }

private:
  std::function<void(Window&)> task_;
};

MessageBoxAnswerer& message_box_answerer() {
  static MessageBoxAnswerer answerer;
  return answerer;
}

QuestionAnswerer& question_answerer() {
  static QuestionAnswerer answerer;
  return answerer;
}

QString qs(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
QString from_text(const Text& t) { return QString::fromStdString(text_to_utf8(t)); }
Text to_text(const QString& s) { return utf8_to_text(s.toStdString()); }

QColor colour(const Rgb& c) { return QColor(c.r, c.g, c.b); }

void set_palette_colour(QWidget* w, QPalette::ColorRole role, const Rgb& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Active, role, colour(c));
  p.setColor(QPalette::Inactive, role, colour(c));
  w->setPalette(p);
}

// The controls' own font: the layout counts in the pixels of a 12 px GUI font.
QFont gui_font(double scale) {
  QFont f = QApplication::font();
  f.setPixelSize(std::max(6, static_cast<int>(12 * scale + 0.5)));
  return f;
}

// The named family where installed, else an installed font for Chinese.
QString family_or_cjk(const QString& wanted) {
  const QStringList all = QFontDatabase::families();
  if (all.contains(wanted) || all.contains(QStringLiteral("Microsoft YaHei"))) return wanted;
  const QStringList cjk = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  for (const QString& f : cjk)
    if (!QFontDatabase::isFixedPitch(f)) return f;
  return cjk.isEmpty() ? QString() : cjk.front();
}

// A caption that needs more room than the layout gives grows to the right
// (and evenly up and down) instead of being clipped.
void fit_caption(QWidget* w, const Place& p) {
  const QSize hint = w->sizeHint();
  const int width = std::max(p.width, hint.width());
  const int height = std::max(p.height, hint.height());
  w->setGeometry(p.x, p.y - (height - p.height) / 2, width, height);
}

// A Yes/No question that only its buttons answer, as on Windows: Esc and the
// title bar's close box do nothing, so a key pressed from habit never gives
// an answer the user did not choose.
class QuestionBox : public QMessageBox {
public:
  using QMessageBox::QMessageBox;

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) return e->accept();
    QMessageBox::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

// Six tabs share the strip evenly, so that every caption shows without
// scroll buttons in the narrow window.
class TabStrip : public QTabBar {
public:
  using QTabBar::QTabBar;

protected:
  QSize tabSizeHint(int index) const override {
    const int n = std::max<int>(1, count());
    const int base = width() / n;
    const int extra = index < width() % n ? 1 : 0;
    return QSize(base + extra, height());
  }
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

// The style keeps a margin on either side of a tab's caption (Fusion: 12 px)
// and squeezes a caption that does not fit between them, until its strokes
// go. Six tabs in the narrow window leave less than that: the margins shrink
// to what the widest caption leaves of a tab, so every caption is drawn at
// its full size.
class TabStripStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int normal = QProxyStyle::pixelMetric(metric, option, widget);
    const auto* strip = qobject_cast<const QTabBar*>(widget);
    if (metric != PM_TabBarTabHSpace || strip == nullptr || strip->count() == 0) return normal;
    const QFontMetrics metrics(strip->font());
    int widest = 0;
    for (int i = 0; i < strip->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(strip->tabText(i)));
    // Two pixels to spare, for the glyphs' edges.
    return std::clamp(strip->width() / strip->count() - widest - 2, 0, normal);
  }
};

}  // namespace

void set_message_box_answerer(MessageBoxAnswerer answerer) {
  message_box_answerer() = std::move(answerer);
}

void set_question_answerer(QuestionAnswerer answerer) { question_answerer() = std::move(answerer); }

MainWindow::MainWindow(EventTable events, const WindowLayout& window_layout)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint),
      events_(std::move(events)),
      outer_width_(window_layout.outer_width),
      outer_height_(window_layout.outer_height) {
  setObjectName(QStringLiteral("主窗口"));
  TaskEvent::type();  // registered here, before any other thread posts
  setWindowTitle(qs(window_layout.caption));
  page_top_ = static_cast<int>(kTabPageTop * window_layout.scale + 0.5);
  setFont(gui_font(window_layout.scale));
  setFixedSize(window_layout.client_width, window_layout.client_height);
  setAcceptDrops(true);
  build(window_layout);
  // Esc closes the window wherever the focus is; no control claims the key.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  esc->setContext(Qt::WindowShortcut);
  connect(esc, &QShortcut::activated, this, &QWidget::close);
  // The page keys of a property sheet, wherever the focus is.
  const std::pair<QKeySequence, int> page_keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
      {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
      {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
  };
  for (const auto& [keys, step] : page_keys) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, step = step] { turn_page(step); });
  }
}

MainWindow::~MainWindow() {
  {
    std::lock_guard<std::mutex> guard(post_lock_);
    closed_for_posts_ = true;
  }
  global_keys_.reset();  // its grabs go before the handlers they call
  // The handlers' state dies first, while every control still exists: the
  // clock stops its query and joins its thread here. Tasks still queued go
  // with the QObject.
  events_.clear();
}

void MainWindow::build(const WindowLayout& window_layout) {
  for (const ControlDef& c : window_layout.controls) {
    if (c.kind == ControlKind::timer) {
      auto* timer = new QTimer(this);
      timer->setObjectName(qs(c.name));
      timer->setInterval(c.timer_period_ms);
      if (c.timer_precise) timer->setTimerType(Qt::PreciseTimer);  // coarse ones may be 5% late
      const std::string name = c.name;
      connect(timer, &QTimer::timeout, this, [this, name] { fire(name); });
      timers_[c.name] = timer;
      if (c.timer_period_ms > 0) timer->start();
      continue;
    }
    QWidget* parent = this;
    int y_offset = 0;
    if (!c.parent.empty()) {
      parent = control(c.parent);
      if (parent == nullptr) continue;
      if (c.page >= 0 && pages_ != nullptr && parent == pages_->parentWidget()) {
        parent = pages_->widget(c.page);
        y_offset = page_top_;
      }
    }
    if (QWidget* w = make_control(c, parent, y_offset)) {
      w->setObjectName(qs(c.name));
      if (!c.accessible_name.empty()) w->setAccessibleName(qs(c.accessible_name));
      controls_[c.name] = w;
    }
  }
  apply_tab_order(window_layout);
  fit_number_boxes();
}

QWidget* MainWindow::make_control(const ControlDef& c, QWidget* parent, int y_offset) {
  const Place place{c.place.x, c.place.y - y_offset, c.place.width, c.place.height};
  const QRect rect(place.x, place.y, place.width, place.height);
  switch (c.kind) {
    case ControlKind::tab_control: {
      auto* tabs = new QWidget(parent);
      tabs->setGeometry(rect);
      tab_bar_ = new TabStrip(tabs);
      // Two pixels taller than the pages' top edge, so the captions have room;
      // the strip lies over the pages' first two rows, which hold no control.
      tab_bar_->setGeometry(0, 0, rect.width(), page_top_ + 2);
      tab_bar_->setObjectName(QStringLiteral("选项卡"));
      tab_bar_->setExpanding(false);
      tab_bar_->setUsesScrollButtons(false);
      tab_bar_->setDrawBase(true);
      pages_ = new QStackedWidget(tabs);
      pages_->setGeometry(0, page_top_, rect.width(), rect.height() - page_top_);
      for (const std::string& caption : c.tabs) {
        tab_bar_->addTab(qs(caption));
        auto* page = new QWidget;
        page->setObjectName(qs(caption));
        pages_->addWidget(page);
      }
      tab_bar_->setElideMode(Qt::ElideNone);
      // The captions in the window's own face, as large as the group titles.
      // A CJK face with a tall line (Noto CJK) still fits the strip: its
      // glyphs are drawn well inside that line, centred in the tab.
      tab_bar_->setFont(font());
      auto* style = new TabStripStyle;
      style->setParent(tab_bar_);
      tab_bar_->setStyle(style);
      tab_bar_->raise();
      connect(tab_bar_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
      tab_bar_->setCurrentIndex(0);
      pages_->setCurrentIndex(0);
      return tabs;
    }
    case ControlKind::panel: {
      auto* panel = new QWidget(parent);
      panel->setGeometry(rect);
      if (c.background) set_palette_colour(panel, QPalette::Window, *c.background);
      panel->setAutoFillBackground(true);
      panel->lower();  // behind whatever else the page holds
      return panel;
    }
    case ControlKind::group_box: {
      auto* box = new QGroupBox(qs(c.caption), parent);
      box->setGeometry(rect);
      // The dialog face inside, whatever colour the panel behind has.
      QPalette p = box->palette();
      p.setBrush(QPalette::Window, palette().brush(QPalette::Window));
      box->setPalette(p);
      box->setAutoFillBackground(true);
      return box;
    }
    case ControlKind::label:
    case ControlKind::transparent_label: {
      auto* label = new QLabel(qs(c.caption), parent);
      if (!c.font_family.empty() || c.font_pixels > 0) {
        QFont f = label->font();
        if (!c.font_family.empty()) f.setFamily(family_or_cjk(qs(c.font_family)));
        if (c.font_pixels > 0) f.setPixelSize(c.font_pixels);
        f.setWeight(QFont::Normal);
        label->setFont(f);
      }
      if (c.text_colour) set_palette_colour(label, QPalette::WindowText, *c.text_colour);
      if (c.caption.find('\n') != std::string::npos) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(rect);
      } else {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        fit_caption(label, place);
      }
      return label;
    }
    case ControlKind::edit_box: {
      auto* edit = new FieldEdit(c.max_length, parent);
      edit->setGeometry(rect);
      if (c.centred) edit->setAlignment(Qt::AlignCenter);
      if (c.text_colour) set_palette_colour(edit, QPalette::Text, *c.text_colour);
      if (c.background) set_palette_colour(edit, QPalette::Base, *c.background);
      edit->setFrame(true);
      // Typed, pasted or written by the program: the box's event is its text changing.
      const std::string name = c.name;
      connect(edit, &QLineEdit::textChanged, this, [this, name] { fire(name); });
      edit->set_paste_taker([this, name](const QString& text) { return take_paste(name, text); });
      return edit;
    }
    case ControlKind::button: {
      auto* button = new QPushButton(qs(c.caption), parent);
      button->setGeometry(rect);
      button->setAutoDefault(false);
      button->setFocusPolicy(Qt::StrongFocus);
      if (!c.tooltip.empty()) button->setToolTip(qs(c.tooltip));
      const std::string name = c.name;
      connect(button, &QPushButton::clicked, this, [this, name] { fire(name); });
      return button;
    }
    case ControlKind::check_box: {
      auto* box = new QCheckBox(qs(c.caption), parent);
      if (c.background) set_palette_colour(box, QPalette::Window, *c.background);
      if (c.text_colour) set_palette_colour(box, QPalette::WindowText, *c.text_colour);
      box->setBackgroundRole(QPalette::Window);
      box->setAutoFillBackground(true);
      box->setFocusPolicy(Qt::StrongFocus);
      fit_caption(box, place);
      const std::string name = c.name;
      // Clicks only (mouse or Space): the box has already changed when it fires.
      connect(box, &QCheckBox::clicked, this, [this, name] { fire(name); });
      return box;
    }
    case ControlKind::status_bar: {
      status_bar_ = new QStatusBar(parent);
      status_bar_->setSizeGripEnabled(false);
      status_text_ = new QLabel(status_bar_);
      status_text_->setObjectName(QStringLiteral("状态条文本"));
      status_bar_->addWidget(status_text_, 1);
      status_bar_->setGeometry(rect);
      return status_bar_;
    }
    case ControlKind::timer:
      break;
  }
  return nullptr;
}

QWidget* MainWindow::control(std::string_view name) const {
  auto it = controls_.find(std::string(name));
  return it == controls_.end() ? nullptr : it->second;
}

int MainWindow::current_page() const { return pages_ ? pages_->currentIndex() : -1; }

QString MainWindow::status_text() const { return status_text_ ? status_text_->text() : QString(); }

void MainWindow::fire(const std::string& name) {
  if (const auto* handler = find_handler(events_, name)) (*handler)(*this);
}

void MainWindow::start() {
  fire("");
  show_centred();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  fire(std::string(kWindowClosingEvent));
  QWidget::closeEvent(e);
}

bool MainWindow::event(QEvent* e) {
  if (e->type() == TaskEvent::type()) {
    static_cast<TaskEvent*>(e)->run(*this);
    return true;
  }
  const bool done = QWidget::event(e);
  if (e->type() == QEvent::Show || e->type() == QEvent::Move) fit_outer_size();
  if (e->type() == QEvent::WindowActivate) give_pending_focus();
  return done;
}

// --- Window ---------------------------------------------------------------

Text MainWindow::edit_text(std::string_view name) const {
  auto* edit = qobject_cast<QLineEdit*>(control(name));
  return edit ? to_text(edit->text()) : Text();
}

void MainWindow::set_edit_text(std::string_view name, const Text& text) {
  if (auto* edit = qobject_cast<FieldEdit*>(control(name))) edit->set_text_whole(from_text(text));
}

bool MainWindow::button_enabled(std::string_view name) const {
  auto* button = qobject_cast<QPushButton*>(control(name));
  return button && button->isEnabled();
}

void MainWindow::set_button_enabled(std::string_view name, bool enabled) {
  if (auto* button = qobject_cast<QPushButton*>(control(name))) button->setEnabled(enabled);
}

bool MainWindow::check_box_ticked(std::string_view name) const {
  auto* box = qobject_cast<QCheckBox*>(control(name));
  return box && box->isChecked();
}

void MainWindow::set_check_box_ticked(std::string_view name, bool ticked) {
  if (auto* box = qobject_cast<QCheckBox*>(control(name))) box->setChecked(ticked);
}

bool MainWindow::set_clipboard_text(const Text& text) {
  // On X11 the clipboard is served from this process's event loop, which the
  // handlers never block for long. Setting it does not fail here.
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return true;
  auto* data = new QMimeData;
  data->setText(from_text(text));
  // Names and ID card numbers: clipboard managers that honour this mark
  // keep them out of their history. The text itself pastes as before.
  data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
  clipboard->setMimeData(data, QClipboard::Clipboard);
  return true;
}

void MainWindow::set_focus(std::string_view name) {
  QWidget* w = control(name);
  if (w == nullptr) return;
  w->setFocus(Qt::OtherFocusReason);
  // Until the window is active, Qt would give the focus elsewhere when it
  // becomes so; remember the choice for then.
  pending_focus_ = isActiveWindow() ? nullptr : w;
}

void MainWindow::show_message_box(const Text& text, const Text& caption) {
  if (message_box_answerer()) {
    message_box_answerer()(from_text(text), from_text(caption));
    return;
  }
  // A child of the main window once it is shown, so the box stands above it
  // even when the window is kept on top; the greeting comes before it.
  QMessageBox box(QMessageBox::NoIcon, from_text(caption), from_text(text), QMessageBox::Ok,
                  isVisible() ? this : nullptr);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

bool MainWindow::ask_yes_no(const Text& text, const Text& caption) {
  if (question_answerer()) return question_answerer()(from_text(text), from_text(caption));
  QuestionBox box(QMessageBox::Question, from_text(caption), from_text(text),
                  QMessageBox::Yes | QMessageBox::No, isVisible() ? this : nullptr);
  box.setDefaultButton(QMessageBox::Yes);
  box.setWindowFlag(Qt::WindowCloseButtonHint, false);
  // The words Chinese Windows puts on these buttons, with the same keys.
  box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
  box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Yes;
}

void MainWindow::set_status_text(const Text& text) {
  if (status_text_ != nullptr) status_text_->setText(from_text(text));
}

void MainWindow::set_status_tip(const Text& tip) {
  if (status_text_ != nullptr) status_text_->setToolTip(from_text(tip));
}

int MainWindow::timer_period(std::string_view name) const {
  auto it = timers_.find(std::string(name));
  if (it == timers_.end() || !it->second->isActive()) return 0;
  return it->second->interval();
}

void MainWindow::set_timer_period(std::string_view name, int milliseconds) {
  auto it = timers_.find(std::string(name));
  if (it == timers_.end()) return;
  if (milliseconds <= 0) {
    it->second->stop();
  } else {
    it->second->start(milliseconds);
  }
}

void MainWindow::set_window_topmost(bool on) { apply_window_topmost(this, on); }

void MainWindow::mark_edit_box(std::string_view name, const Text& reason) {
  if (auto* edit = qobject_cast<FieldEdit*>(control(name))) edit->set_mark(from_text(reason), colour(kMarkedBackground));
}

void MainWindow::post_task(std::function<void(Window&)> task) {
  std::lock_guard<std::mutex> guard(post_lock_);
  if (closed_for_posts_) return;
  // Qt delivers it in this object's thread after the events already posted,
  // and drops it with the object.
  QCoreApplication::postEvent(this, new TaskEvent(std::move(task)));
}

// --- Global paste keys ----------------------------------------------------

GlobalKeysResult MainWindow::register_global_keys(const std::vector<GlobalKey>& keys) {
  GlobalKeysResult result;
  global_keys_ = make_x11_global_keys([this](const std::string& event) { fire(event); });
  if (global_keys_ == nullptr) {
    // A Wayland session (or no screen at all) has no keys for all programs.
    result.reach = GlobalKeysResult::Reach::nowhere;
    return result;
  }
  // An X server inside a Wayland session sees keys only while one of its
  // own programs has the focus.
  const QByteArray session = qgetenv("XDG_SESSION_TYPE");
  if (session == "wayland" || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
    result.reach = GlobalKeysResult::Reach::x11_programs_only;
  result.taken = global_keys_->grab(keys);
  return result;
}

void MainWindow::paste_into_focused_program(std::function<void(bool)> done) {
  // With a window of ours in front, Ctrl+V would paste into one of its own boxes.
  if (global_keys_ == nullptr || own_window_in_front() || global_keys_->paste_waiting()) {
    done(false);
    return;
  }
  global_keys_->paste_when_released(std::move(done));
}

bool MainWindow::own_window_in_front() const {
  if (global_keys_ == nullptr) return QApplication::activeWindow() != nullptr;
  // Qt tells a window it lost the focus a few hundred milliseconds late (it
  // waits for a focus coming back); the server knows at once.
  const unsigned long focus = global_keys_->focus_window();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->internalWinId() != 0 && w->internalWinId() == focus) return true;
  return false;
}

bool MainWindow::paste_waiting() const { return global_keys_ != nullptr && global_keys_->paste_waiting(); }

void MainWindow::mark_current_group(int group, bool bring_page_to_front) {
  auto title = [this](int n, bool marked) {
    if (auto* box = qobject_cast<QGroupBox*>(control(group_box_name(n))))
      box->setTitle(qs(group_box_title(n, marked)));
  };
  if (marked_group_ > 0) title(marked_group_, false);
  marked_group_ = group;
  if (group <= 0) return;
  title(group, true);
  if (bring_page_to_front && tab_bar_ != nullptr) tab_bar_->setCurrentIndex((group - 1) / kGroupsPerPage);
}

void MainWindow::set_label_text(std::string_view name, const Text& text) {
  if (auto* label = qobject_cast<QLabel*>(control(name))) label->setText(from_text(text));
}

void MainWindow::beep() { QApplication::beep(); }

