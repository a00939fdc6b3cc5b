#include "app/events.h"

#include <memory>
#include <vector>

#include "app/handlers.h"
#include "app/layout.h"
#include "app/number_checks.h"
#include "app/paste_keys.h"
#include "app/unsaved_changes.h"
#include "app/people.h"
#include "clock/clock.h"
#include "records/records.h"

EventTable main_window_events(NetworkClockSettings clock_settings) {
  // Gathered in a plain vector first, so that every handler can be wrapped
  // in place before the move-only table takes them.
  std::vector<EventBinding> t;
  auto keys = std::make_shared<PasteKeys>();
  auto unsaved = std::make_shared<UnsavedChanges>();
  for (int n = 1; n <= kGroupCount; ++n) {
    // A click on a copy or restore button decides by hand who is done.
    for (std::string_view key : kFieldKeys)
      t.push_back({copy_button_name(n, key), [n, key, keys](Window& w) {
                     keys->forget_served();
                     copy_field(w, n, key);
                   }});
    t.push_back({restore_button_name(n), [n, keys](Window& w) {
                   keys->forget_served();
                   restore_group(w, n);
                 }});
    for (std::string_view key : kFieldKeys) {
      std::string box = edit_box_name(n, key);
      t.push_back({box, [box, unsaved](Window& w) {
                     check_edit_box(w, box);
                     unsaved->box_changed(w);
                   }});
    }
  }
  t.push_back({std::string(kRestoreAllButton), [keys](Window& w) {
                 if (restore_all_groups(w)) keys->forget_served();
               }});
  static constexpr const char* pages[] = {"第一页", "第二页", "第三页", "第四页", "第五页"};
  for (int p = 0; p < 5; ++p) {
    const std::string source = std::string("编辑框_") + pages[p] + "手机号";
    const int first = p * kGroupsPerPage + 1;
    t.push_back({std::string("按钮_") + pages[p] + "设置", [source, first](Window& w) {
                   fill_phones(w, source, first, first + kGroupsPerPage - 1);
                 }});
    t.push_back({source, [source](Window& w) { check_edit_box(w, source); }});
  }
  t.push_back({"按钮_全部页设置",
               [](Window& w) { fill_phones(w, "编辑框_全部手机号", 1, kGroupCount); }});
  t.push_back({"编辑框_全部手机号", [](Window& w) { check_edit_box(w, "编辑框_全部手机号"); }});
  t.push_back({"选择框_窗口置顶", on_topmost_clicked});
  t.push_back({"按钮_保存配置", [unsaved](Window& w) {
                 if (save_records(w)) unsaved->matched_file(w);
               }});
  t.push_back({"按钮_读取配置", [keys, unsaved](Window& w) {
                 keys->forget_served();
                 if (load_records(w)) unsaved->matched_file(w);
               }});
  t.push_back({std::string(kUnsavedCopyTimer), [unsaved](Window& w) { unsaved->timer_ran_out(w); }});
  t.push_back({"选择框_记住配置", [](Window& w) { store_remember_flag(w); }});
  t.push_back({"按钮_显示_关闭", toggle_clock});
  auto clock = std::make_shared<NetworkClock>(clock_settings);
  t.push_back({"时钟", [clock](Window& w) { clock->show_network_time(w); }});
  t.push_back({std::string(kSecondTimer), [clock](Window& w) { clock->show_next_second(w); }});
  // Whatever an event changed, the mark follows the current person; the
  // page follows too, except on a timer and on an edit box's own change,
  // which must not turn the page under someone typing. The clock's timers
  // change no box and no button, so the mark cannot move on them; and
  // reading all 75 boxes back is not free (tens of milliseconds under Wine)
  // right at the turn of the second, which the user would see late.
  for (EventBinding& b : t) {
    if (b.control == kClockTimer || b.control == kSecondTimer) continue;
    const bool follow_page = b.control != kUnsavedCopyTimer && !b.control.starts_with("编辑框") &&
                             // 全部恢复 keeps its page, and the keyboard focus on it.
                             b.control != kRestoreAllButton;
    b.handler = [inner = std::move(b.handler), keys, follow_page](Window& w) {
      inner(w);
      keys->refresh(w, follow_page);
    };
  }
  // The offer of an earlier run's unsaved copy comes once the window is shown;
  // its Yes writes the boxes, and the mark follows as after typing.
  auto offer = [keys, unsaved](Window& w) {
    unsaved->offer(w);
    keys->refresh(w, false);
  };
  t.push_back({"", [keys, unsaved, offer](Window& w) {
                 on_window_created(w);
                 keys->start(w);
                 unsaved->start(w);
                 w.post_task(offer);
               }});
  // Closing stays instant; a copy still due is written before the window goes.
  t.push_back({std::string(kWindowClosingEvent), [unsaved](Window& w) { unsaved->closing(w); }});
  const std::vector<GlobalKey>& global = paste_keys();
  for (std::size_t i = 0; i < 3; ++i) {
    std::string_view field = kFieldKeys[i];
    t.push_back({global[i].event, [keys, field](Window& w) { keys->paste_field(w, field); }});
  }
  t.push_back({global[3].event, [keys](Window& w) { keys->next_person(w); }});
  EventTable table;
  for (EventBinding& b : t) table.push_back(std::move(b));
  // People pasted or dropped fill groups: the mark follows as after typing,
  // and a drop, which may fill another page, brings the current person's page.
  table.set_paste_handler([keys](Window& w, std::string_view box, const Text& pasted) {
    const bool taken = paste_people(w, box, pasted);
    keys->refresh(w, false);
    return taken;
  });
  table.set_drop_handler([keys](Window& w, const std::filesystem::path& file, int group) {
    drop_people_file(w, file, group);
    keys->refresh(w, true);
  });
  return table;
}

const std::function<void(Window&)>* find_handler(const EventTable& table, const std::string& control) {
  for (const EventBinding& b : table)
    if (b.control == control) return &b.handler;
  return nullptr;
}
