#include "app/unsaved_changes.h"

#include "text/codepage.h"

Text unsaved_copy_question(const std::vector<int>& groups) {
  std::string list;
  for (int group : groups) list += (list.empty() ? "" : "、") + group_title(group);
  return utf8_to_text("上次关闭前有未保存的修改（" + list + "），是否恢复？");
}

Text unsaved_copy_caption() { return utf8_to_text("询问："); }

void UnsavedChanges::start(const Window& window) {
  if (!place_) place_ = record_file_place();
  baseline_ = record_box_texts(window);
  started_ = true;
}

void UnsavedChanges::offer(Window& window) {
  if (!started_) return;
  const UnsavedCopy copy = read_unsaved_copy(*place_);
  if (copy.status.problem == FileProblem::missing) return;
  if (!copy.texts) {
    // Not ours whole, or not readable now: its bytes stay for the user, and
    // no copy of this run takes their place.
    blocked_ = true;
    window.set_timer_period(kUnsavedCopyTimer, 0);
    return;
  }
  on_disk_ = copy.texts;
  const RecordTexts now = record_box_texts(window);
  std::vector<int> groups;
  for (int group = 1; group <= kGroupCount; ++group)
    for (int field = 0; field < 3; ++field)
      if ((*copy.texts)[record_box_index(group, field)] != now[record_box_index(group, field)]) {
        groups.push_back(group);
        break;
      }
  if (!groups.empty()) {
    if (window.ask_yes_no(unsaved_copy_question(groups), unsaved_copy_caption())) {
      // Written as typing would be, box by box, so that whatever follows a
      // change (the number checks, the current person) follows these too.
      for (int group : groups)
        for (int field = 0; field < 3; ++field) {
          const int i = record_box_index(group, field);
          if ((*copy.texts)[i] != now[i]) window.set_edit_text(edit_box_name(group, kFieldKeys[field]), (*copy.texts)[i]);
        }
    } else if (remove_unsaved_copy(*place_)) {
      on_disk_.reset();
    }
  }
  settle(window);
}

void UnsavedChanges::box_changed(Window& window) {
  // Restarting the timer is all a key press costs; the boxes are weighed
  // once the typing pauses.
  if (started_ && !blocked_) window.set_timer_period(kUnsavedCopyTimer, kUnsavedCopyDelayMs);
}

void UnsavedChanges::matched_file(Window& window) {
  if (!started_) return;
  baseline_ = record_box_texts(window);
  settle(window);
}

void UnsavedChanges::timer_ran_out(Window& window) { settle(window); }

void UnsavedChanges::closing(Window& window) {
  if (window.timer_period(kUnsavedCopyTimer) > 0) settle(window, false);
}

void UnsavedChanges::settle(Window& window, bool tell) {
  window.set_timer_period(kUnsavedCopyTimer, 0);
  if (!started_ || blocked_) return;
  RecordTexts now = record_box_texts(window);
  if (now == baseline_) {
    if (on_disk_ && remove_unsaved_copy(*place_)) on_disk_.reset();
    return;
  }
  if (on_disk_ == now) return;
  const FileStatus status = write_unsaved_copy(*place_, now);
  if (status.ok()) {
    on_disk_ = std::move(now);
  } else if (tell && !failure_told_) {
    // Once a run: a folder that cannot be written would otherwise bring the
    // box back at every pause in the typing.
    failure_told_ = true;
    tell_unsaved_copy_failed(window, *place_, status);
  }
}
