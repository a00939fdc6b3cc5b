// The main window on Qt Widgets: builds the controls from the layout data,
// implements Window for the handlers, and routes clicks and ticks to the
// event table.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/events.h"
#include "app/layout.h"
#include "window/window.h"

class QLabel;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTimer;
class X11GlobalKeys;

class MainWindow : public QWidget, public Window {
  Q_OBJECT
public:
  explicit MainWindow(EventTable events, const WindowLayout& window_layout = main_window_layout());
  ~MainWindow() override;

  // Window
  Text edit_text(std::string_view name) const override;
  void set_edit_text(std::string_view name, const Text& text) override;
  bool button_enabled(std::string_view name) const override;
  void set_button_enabled(std::string_view name, bool enabled) override;
  bool check_box_ticked(std::string_view name) const override;
  void set_check_box_ticked(std::string_view name, bool ticked) override;
  bool set_clipboard_text(const Text& text) override;
  void set_focus(std::string_view name) override;
  void show_message_box(const Text& text, const Text& caption) override;
  bool ask_yes_no(const Text& text, const Text& caption) override;
  std::optional<PreviewChoice> preview_people(const PeoplePreview& preview) override;
  void set_status_text(const Text& text) override;
  void set_status_tip(const Text& tip) override;
  int timer_period(std::string_view name) const override;
  void set_timer_period(std::string_view name, int milliseconds) override;
  void set_window_topmost(bool on) override;
  void mark_edit_box(std::string_view name, const Text& reason) override;
  void post_task(std::function<void(Window&)> task) override;
  GlobalKeysResult register_global_keys(const std::vector<GlobalKey>& keys) override;
  void paste_into_focused_program(std::function<void(bool typed)> done) override;
  bool own_window_in_front() const override;
  bool paste_waiting() const override;
  void mark_current_group(int group, bool bring_page_to_front) override;
  void set_label_text(std::string_view name, const Text& text) override;
  void beep() override;

  // The widget that stands for a control of the layout, or null.
  QWidget* control(std::string_view name) const;
  int current_page() const;
  QString status_text() const;

  // Runs the handler bound to a control's event, if any.
  void fire(const std::string& control);
  // A local file dropped at pos (window coordinates): read as people from
  // the group under pos.
  void take_dropped_file(const QString& local_file, const QPoint& pos);
  // Start: the creation handler, then the window shown centred.
  void start();

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // A file dropped on the window: read as people from the group under it.
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  // main_window.cpp: creation, events, the Window operations.
  void build(const WindowLayout& window_layout);
  QWidget* make_control(const ControlDef& c, QWidget* parent, int y_offset);

  // fit.cpp: the window on its screen, the number boxes' fonts.
  void centre();
  void show_centred();
  void fit_outer_size();
  void fit_number_boxes();

  // drop_and_paste.cpp: people pasted into a box or dropped on the window.
  bool take_paste(const std::string& edit_box, const QString& text);
  int group_at(const QPoint& pos) const;

  // focus.cpp: where the keyboard focus goes.
  void give_pending_focus();
  void turn_page(int step);
  void apply_tab_order(const WindowLayout& window_layout);

  EventTable events_;
  // Guards the hand-back from other threads: once closed, posts are dropped.
  std::mutex post_lock_;
  bool closed_for_posts_ = false;
  int outer_width_, outer_height_;
  int page_top_ = kTabPageTop;  // at the layout's scale
  std::unordered_map<std::string, QWidget*> controls_;
  std::unordered_map<std::string, QTimer*> timers_;
  QTabBar* tab_bar_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QStatusBar* status_bar_ = nullptr;
  QLabel* status_text_ = nullptr;
  // Set by set_focus before the window is first shown: where the focus goes then.
  QWidget* pending_focus_ = nullptr;
  bool fitted_ = false;  // the frame is known and the outer size made right
  std::unique_ptr<X11GlobalKeys> global_keys_;  // null off X11
  int marked_group_ = 0;
};

// Tests answer the greeting and any other message box through this seam
// instead of a modal box; null restores the real box.
using MessageBoxAnswerer = std::function<void(const QString& text, const QString& caption)>;
void set_message_box_answerer(MessageBoxAnswerer answerer);
// The same for Yes/No questions: the answerer's result is the answer.
using QuestionAnswerer = std::function<bool(const QString& text, const QString& caption)>;
void set_question_answerer(QuestionAnswerer answerer);
