// Nothing typed is lost: while the 75 record boxes differ from what was last
// loaded or saved, a copy of them is kept beside the record file, written
// about a second after the last change and once more at close; at the next
// start it is offered back. The rules live here; the windows only run the
// timer 时钟_未保存副本 and tell when they close.
#pragma once

#include <optional>
#include <string>

#include "records/records.h"
#include "window/window.h"

// The one-shot timer that writes the copy a while after the last change.
inline constexpr std::string_view kUnsavedCopyTimer = "时钟_未保存副本";
inline constexpr int kUnsavedCopyDelayMs = 1000;
// The event a window runs when it is being closed, before it goes.
inline constexpr std::string_view kWindowClosingEvent = "主窗口_关闭";

// The question at start; groups are GBK titles such as 第四组.
Text unsaved_copy_question(const std::vector<int>& groups);
Text unsaved_copy_caption();

class UnsavedChanges {
public:
  // The copy lives beside the record file: the one chosen for this run
  // (looked up at start), or the one at place.
  UnsavedChanges() = default;
  explicit UnsavedChanges(RecordFilePlace place) : place_(std::move(place)) {}

  // At start, once the remembered records are in the boxes: what they hold
  // now is what the copy is weighed against. Nothing happens before this.
  void start(const Window& window);
  // Once the window is shown: a copy left by an earlier run that would change
  // some groups is offered with one question. Yes fills the boxes from it;
  // No removes it. A copy that cannot be read is kept and not asked about,
  // and this run then writes none over it.
  void offer(Window& window);
  // One of the 75 boxes changed (typed, pasted or written by the program).
  void box_changed(Window& window);
  // The boxes now hold what the record file does (a save or a load worked).
  void matched_file(Window& window);
  // The timer ran out: the copy written, or removed when the boxes match.
  void timer_ran_out(Window& window);
  // The window is closing: a copy still due is written now, silently, so
  // that closing stays instant.
  void closing(Window& window);

private:
  // tell: a failed write may show its message (not while closing).
  void settle(Window& window, bool tell = true);

  std::optional<RecordFilePlace> place_;
  bool started_ = false;
  bool blocked_ = false;      // an unreadable copy stands there: leave it alone
  bool failure_told_ = false;  // a failed write is told once per run
  RecordTexts baseline_{};
  std::optional<RecordTexts> on_disk_;  // what our copy holds, when there is one
};
