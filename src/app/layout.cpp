#include "app/layout.h"

#include "app/unsaved_changes.h"

#include <array>

#include "app/handlers.h"
#include "app/paste_keys.h"

namespace {

constexpr Rgb kPanelColour{1, 192, 199};
constexpr Rgb kOrange{255, 128, 0};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kInfoBlue{0, 136, 255};

constexpr const char* kTabControl = "高级选择夹1";

constexpr std::array<const char*, 6> kPageCaptions = {"第一页", "第二页", "第三页",
                                                      "第四页", "第五页", "配置"};

// Two short paragraphs, each opened by two full-width spaces as Chinese text is.
constexpr const char* kCoinInformation =
    "\u3000\u3000纪念币是国家为纪念重大历史事件、重要人物、传统文化或珍稀动植物等"
    "题材而限量发行的法定货币。发行纪念币既是一种纪念，也是对历史与文化的宣传和传承。\n"
    "\u3000\u3000普通纪念币与同面额的流通人民币具有同等效力，可以按面额流通使用；"
    "贵金属纪念币则不参与流通。我国的纪念币由中国人民银行设计并统一发行，"
    "通常由各商业银行的网点按预约兑换。";

ControlDef control(std::string name, ControlKind kind, std::string parent, int page, Place place,
                    std::string caption = {}) {
  ControlDef c;
  c.name = std::move(name);
  c.kind = kind;
  c.parent = std::move(parent);
  c.page = page;
  c.place = place;
  c.caption = std::move(caption);
  return c;
}

ControlDef edit_box(std::string name, std::string parent, int page, Place place,
                     std::string accessible_name, int max_length = 0) {
  ControlDef c = control(std::move(name), ControlKind::edit_box, std::move(parent), page, place);
  c.max_length = max_length;
  c.centred = true;
  c.text_colour = kBlack;
  c.background = Rgb{255, 255, 255};
  c.accessible_name = std::move(accessible_name);
  return c;
}

// One record group: the box, its three labels, edit boxes and copy buttons,
// and its restore button, in the group box's coordinates.
void add_group(std::vector<ControlDef>& out, int n, int& label_number) {
  const int page = (n - 1) / kGroupsPerPage;
  const int slot = (n - 1) % kGroupsPerPage;
  const std::string box = group_box_name(n);
  const std::string title = group_title(n);
  // Pages 第一页 and 第二页 hold their groups on the tab control itself;
  // the others on the page's panel, which starts kTabPageTop lower.
  if (page < 2) {
    out.push_back(control(box, ControlKind::group_box, kTabControl, page,
                          {0, 24 + 116 * slot, 315, 114}, title));
  } else {
    out.push_back(control(box, ControlKind::group_box, "画板" + std::to_string(page + 1), -1,
                          {0, 2 + 116 * slot, 315, 114}, title));
  }
  auto label = [&](int y, const char* caption) {
    out.push_back(control("标签" + std::to_string(label_number++), ControlKind::label, box, -1,
                          {22, y, 40, 24}, caption));
  };
  auto copy = [&](std::string_view key, Place place) {
    ControlDef c = control(copy_button_name(n, key), ControlKind::button, box, -1, place, "复制");
    c.accessible_name = title + " 复制" + std::string(key);
    // The global key that copies and pastes this field of the current person.
    c.tooltip = std::string("全局键 Ctrl+Alt+") + paste_key_digit(key);
    out.push_back(std::move(c));
  };
  label(18, "姓 名 ：");
  out.push_back(edit_box(edit_box_name(n, "姓名"), box, -1, {70, 18, 80, 20}, title + " 姓名"));
  ControlDef restore =
      control(restore_button_name(n), ControlKind::button, box, -1, {160, 18, 40, 20}, "恢复");
  restore.accessible_name = title + " 恢复";
  out.push_back(std::move(restore));
  copy("姓名", {216, 18, 80, 20});
  label(48, "身份证：");
  out.push_back(
      edit_box(edit_box_name(n, "身份证"), box, -1, {70, 50, 130, 20}, title + " 身份证", 18));
  copy("身份证", {216, 50, 80, 20});
  label(80, "手机号：");
  out.push_back(
      edit_box(edit_box_name(n, "手机号"), box, -1, {70, 82, 130, 20}, title + " 手机号", 11));
  copy("手机号", {216, 82, 80, 20});
}

ControlDef panel(int page) {
  ControlDef c = control("画板" + std::to_string(page + 1), ControlKind::panel, kTabControl, page,
                          {0, 22, 315, 630});
  c.background = kPanelColour;
  return c;
}

ControlDef check_box(std::string name, Place place, std::string caption) {
  ControlDef c = control(std::move(name), ControlKind::check_box, "画板1", -1, place,
                          std::move(caption));
  c.background = kPanelColour;
  c.text_colour = kBlack;
  return c;
}

void add_settings_page(std::vector<ControlDef>& out) {
  constexpr int page = 5;
  out.push_back(control("按钮_显示_关闭", ControlKind::button, kTabControl, page,
                        {24, 34, 264, 32}, "停止/恢复 底部时间"));
  struct Row {
    const char* which;  // 第一页 … 全部
    int label_y;
  };
  constexpr Row rows[] = {{"第一页", 80}, {"第二页", 113}, {"第三页", 146},
                          {"第四页", 179}, {"第五页", 212}, {"全部", 244}};
  int number = 1;
  for (const Row& row : rows) {
    const std::string which = row.which;
    const bool all = which == "全部";
    ControlDef label =
        control("透明标签" + std::to_string(number), ControlKind::transparent_label, kTabControl,
                page, {16, row.label_y, 80, 25}, all ? "全 部 手机号：" : which + "手机号：");
    label.text_colour = all ? kOrange : kBlack;
    out.push_back(std::move(label));
    ControlDef edit = edit_box("编辑框_" + which + "手机号", kTabControl, page,
                                {112, row.label_y + 2, 130, 20}, which + "手机号");
    if (all) edit.text_colour = kOrange;
    out.push_back(std::move(edit));
    ControlDef button = control(all ? "按钮_全部页设置" : "按钮_" + which + "设置",
                                 ControlKind::button, kTabControl, page,
                                 {259, row.label_y + 2, 40, 20}, "设置");
    button.accessible_name = "设置" + which + "手机号";
    out.push_back(std::move(button));
    ++number;
  }
  // The global keys, in the free band between the phone setters and the
  // information text; the program rewrites it with what registering got.
  ControlDef keys = control(std::string(kPasteKeysNote), ControlKind::label, kTabControl, page, {8, 272, 300, 32},
                            paste_keys_note_utf8(GlobalKeysResult{}));
  keys.text_colour = kBlack;
  out.push_back(std::move(keys));
  ControlDef info = control("透明标签7", ControlKind::transparent_label, kTabControl, page,
                             {8, 306, 300, 280}, kCoinInformation);
  info.text_colour = kInfoBlue;
  info.font_family = "微软雅黑";
  info.font_pixels = 14;
  out.push_back(std::move(info));
  // For a second bank the same day: in the row of 保存配置 and 读取配置,
  // which stand on every page.
  ControlDef restore_all = control(std::string(kRestoreAllButton), ControlKind::button, kTabControl, page,
                                   {16, 610, 80, 32}, "全部恢复");
  restore_all.accessible_name = "全部恢复 所有组的复制按钮";
  restore_all.tooltip = "第一组到第二十五组的复制按钮全部恢复（先问一次）";
  out.push_back(std::move(restore_all));
}

WindowLayout build_main_window_layout() {
  WindowLayout w;
  w.caption = "岚栖录";
  w.outer_width = 320;
  w.outer_height = 700;
  w.client_width = 314;
  w.client_height = 671;
  auto& out = w.controls;

  ControlDef tabs = control(kTabControl, ControlKind::tab_control, "", -1, {0, 2, 315, 654});
  tabs.tabs.assign(kPageCaptions.begin(), kPageCaptions.end());
  out.push_back(std::move(tabs));

  int label_number = 1;
  for (int page = 0; page < 5; ++page) {
    // On the first two pages the panel lies behind the groups, so it comes first.
    out.push_back(panel(page));
    if (page == 0) {
      out.push_back(check_box("选择框_记住配置", {16, 585, 80, 13}, "记住配置"));
      out.push_back(check_box("选择框_窗口置顶", {16, 607, 80, 13}, "窗口置顶"));
    }
    for (int slot = 0; slot < kGroupsPerPage; ++slot)
      add_group(out, page * kGroupsPerPage + slot + 1, label_number);
  }
  add_settings_page(out);

  // Outside the pages, on top of the tab control: visible on every page.
  out.push_back(
      control("按钮_保存配置", ControlKind::button, "", -1, {109, 612, 80, 32}, "保存配置"));
  out.push_back(
      control("按钮_读取配置", ControlKind::button, "", -1, {211, 612, 80, 32}, "读取配置"));
  out.push_back(control("状态条", ControlKind::status_bar, "", -1, {0, 651, 314, 20}));
  ControlDef timer = control("时钟", ControlKind::timer, "", -1, {});
  timer.timer_period_ms = 900;
  out.push_back(std::move(timer));
  // Aimed at each turn of the time page's second; stopped until an answer.
  ControlDef second_timer = control("时钟_秒", ControlKind::timer, "", -1, {});
  second_timer.timer_precise = true;
  out.push_back(std::move(second_timer));
  // Stopped until a record box changes; then it writes the unsaved copy.
  out.push_back(control(std::string(kUnsavedCopyTimer), ControlKind::timer, "", -1, {}));
  return w;
}

}  // namespace

const WindowLayout& main_window_layout() {
  static const WindowLayout window_layout = build_main_window_layout();
  return window_layout;
}

const ControlDef* find_control(const WindowLayout& window_layout, std::string_view name) {
  for (const ControlDef& c : window_layout.controls)
    if (c.name == name) return &c;
  return nullptr;
}

std::string page_caption(int page) {
  return page >= 0 && page < 6 ? kPageCaptions[static_cast<std::size_t>(page)] : std::string();
}
