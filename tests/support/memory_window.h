// An in-memory main window for handler tests and benchmarks: each control's
// state in a map by its name. Buttons start enabled, check boxes unticked,
// and the timer 时钟 runs at 900 ms, as in the real window (时钟_秒 stopped). Posted tasks
// wait in a queue until the test runs them, so tests stay deterministic.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "window/window.h"

namespace test_support {

class MemoryWindow : public Window {
public:
  Text edit_text(std::string_view name) const override {
    ++edit_reads;
    const auto it = edits.find(name);
    return it == edits.end() ? Text{} : it->second;
  }
  void set_edit_text(std::string_view name, const Text& text) override { edits[std::string(name)] = text; }
  bool button_enabled(std::string_view name) const override {
    const auto it = disabled.find(name);
    return it == disabled.end() || !it->second;
  }
  void set_button_enabled(std::string_view name, bool enabled) override {
    disabled[std::string(name)] = !enabled;
  }
  bool check_box_ticked(std::string_view name) const override {
    const auto it = ticked.find(name);
    return it != ticked.end() && it->second;
  }
  void set_check_box_ticked(std::string_view name, bool on) override { ticked[std::string(name)] = on; }
  bool set_clipboard_text(const Text& text) override {
    if (clipboard_fails) return false;
    clipboard = text;
    return true;
  }
  void set_focus(std::string_view name) override { focus = name; }
  void show_message_box(const Text& text, const Text& caption) override {
    messages.push_back({text, caption});
  }
  bool ask_yes_no(const Text& text, const Text& caption) override {
    questions.push_back({text, caption});
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // The dialog answers with the next scripted choice; with none left, 填入
  // with the rows ticked as they start, and its other ticks as they start.
  std::optional<PreviewChoice> preview_people(const PeoplePreview& preview) override {
    previews.push_back(preview);
    if (preview_choices.empty()) {
      std::vector<bool> ticks;
      for (const PreviewPerson& p : preview.people) ticks.push_back(p.start_ticked);
      return PreviewChoice{ticks, false};
    }
    std::optional<PreviewChoice> choice = preview_choices.front();
    preview_choices.pop_front();
    return choice;
  }
  void set_status_text(const Text& text) override {
    status = text;
    ++status_writes;
  }
  void set_status_tip(const Text& tip) override { status_tip = tip; }
  int timer_period(std::string_view name) const override {
    const auto it = periods.find(name);
    return it == periods.end() ? 0 : it->second;
  }
  void set_timer_period(std::string_view name, int ms) override { periods[std::string(name)] = ms; }
  void set_window_topmost(bool on) override { topmost = on; }
  void mark_edit_box(std::string_view name, const Text& reason) override {
    if (reason.empty()) {
      marks.erase(std::string(name));
    } else {
      marks[std::string(name)] = reason;
    }
  }
  void post_task(std::function<void(Window&)> task) override {
    {
      std::lock_guard<std::mutex> guard(tasks_lock_);
      tasks_.push_back(std::move(task));
    }
    task_posted_.notify_all();
  }

  GlobalKeysResult register_global_keys(const std::vector<GlobalKey>& keys) override {
    registered = keys;
    GlobalKeysResult result;
    result.reach = keys_reach;
    for (const GlobalKey& k : keys)
      if (taken_digits.find(k.digit) != std::string::npos) result.taken.push_back(k.digit);
    return result;
  }
  void paste_into_focused_program(std::function<void(bool)> done) override {
    if (!paste_fails) pasted.push_back(clipboard);
    done(!paste_fails);
  }
  bool own_window_in_front() const override { return own_in_front; }
  bool paste_waiting() const override { return paste_still_waiting; }
  void mark_current_group(int group, bool bring_page_to_front) override {
    marked_group = group;
    if (bring_page_to_front) page_in_front = (group - 1) / 5;
  }
  void set_label_text(std::string_view name, const Text& text) override { labels[std::string(name)] = text; }
  void beep() override { ++beeps; }

  // Runs the tasks posted so far, in order, on the calling thread (the
  // test's "GUI thread"); returns how many ran.
  int run_posted_tasks() {
    std::deque<std::function<void(Window&)>> due;
    {
      std::lock_guard<std::mutex> guard(tasks_lock_);
      due.swap(tasks_);
    }
    for (auto& task : due) task(*this);
    return static_cast<int>(due.size());
  }
  // Waits up to timeout until a task is queued; false when none came.
  bool wait_for_task(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> guard(tasks_lock_);
    return task_posted_.wait_for(guard, timeout, [this] { return !tasks_.empty(); });
  }
  // Waits as wait_for_task, then runs what is queued; false when none came.
  bool wait_and_run_tasks(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return wait_for_task(timeout) && run_posted_tasks() > 0;
  }
  int queued_tasks() const {
    std::lock_guard<std::mutex> guard(tasks_lock_);
    return static_cast<int>(tasks_.size());
  }

  std::map<std::string, Text, std::less<>> edits;
  mutable int edit_reads = 0;  // edit_text() calls
  std::map<std::string, bool, std::less<>> disabled;
  std::map<std::string, bool, std::less<>> ticked;
  std::map<std::string, int, std::less<>> periods{{"时钟", 900}};
  std::map<std::string, Text, std::less<>> marks;  // marked edit boxes and their reasons
  Text clipboard, status, status_tip;
  int status_writes = 0;
  std::string focus;
  struct Message {
    Text text, caption;
  };
  std::vector<Message> messages;  // every message box shown, in order
  std::vector<Message> questions;  // every Yes/No question asked, in order
  std::deque<bool> answers;        // the answers to give, in order; Yes once they run out
  std::vector<PeoplePreview> previews;              // every 填入名单 dialog shown, in order
  std::deque<std::optional<PreviewChoice>> preview_choices;  // nothing: 取消
  bool topmost = false;
  bool clipboard_fails = false;  // as when another program holds the clipboard

  // Global keys: what was registered, which digits another program holds and
  // how far the keys reach; each paste typed (the clipboard at that moment).
  std::vector<GlobalKey> registered;
  std::string taken_digits;
  GlobalKeysResult::Reach keys_reach = GlobalKeysResult::Reach::everywhere;
  std::vector<Text> pasted;
  bool paste_still_waiting = false;
  bool paste_fails = false;   // as when Ctrl+V could not be typed
  bool own_in_front = false;  // one of our windows has the focus
  int marked_group = -1;  // -1: never marked
  int page_in_front = 0;
  std::map<std::string, Text, std::less<>> labels;
  int beeps = 0;

private:
  mutable std::mutex tasks_lock_;
  std::condition_variable task_posted_;
  std::deque<std::function<void(Window&)>> tasks_;
};

}  // namespace test_support
