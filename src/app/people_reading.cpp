#include "app/people_reading.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text/codepage.h"
#include "text/utf8.h"

// The reading works on code points: what a person types in a chat or a
// spreadsheet cell (full-width digits, no-break spaces, emoji, brackets) is
// told apart far more simply there than in GBK bytes.

namespace {

using Str = std::u32string;
using View = std::u32string_view;

// --- Text at the edges ---

Str decode(const Text& text) {
  const std::string utf8 = text_to_utf8(text);
  Str out;
  out.reserve(utf8.size());
  std::string_view s = utf8;
  while (!s.empty()) {
    const std::size_t n = utf8_length(s);
    if (n == 0) {  // cannot happen for text_to_utf8's output; kept safe
      out.push_back(U'\uFFFD');
      s.remove_prefix(1);
      continue;
    }
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    char32_t c = n == 1 ? b(0) : n == 2 ? (b(0) & 0x1F) : n == 3 ? (b(0) & 0x0F) : (b(0) & 0x07);
    for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (b(i) & 0x3F);
    out.push_back(c);
    s.remove_prefix(n);
  }
  return out;
}

Text encode(View s) {
  std::string utf8;
  for (char32_t c : s) append_utf8(utf8, c);
  return utf8_to_text(utf8);
}

// --- Characters ---

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool is_digit(char32_t c) { return in(c, U'0', U'9') || in(c, U'０', U'９'); }
char32_t ascii_digit(char32_t c) { return in(c, U'０', U'９') ? c - U'０' + U'0' : c; }
bool is_x(char32_t c) { return c == U'X' || c == U'x' || c == U'Ｘ' || c == U'ｘ'; }

// Characters that show nothing: zero-width ones, the byte-order mark, soft
// hyphens.
bool is_invisible(char32_t c) {
  return in(c, 0x200B, 0x200F) || in(c, 0x2060, 0x2064) || c == 0xFEFF || c == 0x00AD ||
         c == 0x180E || c == 0x034F || in(c, 0x202A, 0x202E) || in(c, 0x0000, 0x0008) || in(c, 0x000B, 0x001F) ||
         c == 0x007F;
}

// Blanks of every width; the tab is a cell's border and is not one. What an
// undecodable byte became parts too: it must never join two numbers.
bool is_blank(char32_t c) {
  return c == U' ' || c == 0x00A0 || c == 0x3000 || in(c, 0x2000, 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0xFFFD;
}

// Emoji and pictographs, their joiners and variation selectors, and the
// private-use area some input methods put their faces in.
bool is_emoji(char32_t c) {
  return in(c, 0x1F000, 0x1FAFF) || in(c, 0x2600, 0x27BF) || in(c, 0x2B00, 0x2BFF) || in(c, 0xFE00, 0xFE0F) ||
         c == 0x200D || in(c, 0xE000, 0xF8FF) || in(c, 0x2300, 0x23FF) || in(c, 0x1F1E6, 0x1F1FF) ||
         in(c, 0xE0020, 0xE007F) || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299 || c == 0x2122 ||
         c == 0x00A9 || c == 0x00AE || in(c, 0x2190, 0x21FF) || in(c, 0x25A0, 0x25FF);
}

bool is_cjk(char32_t c) {
  return in(c, 0x3400, 0x4DBF) || in(c, 0x4E00, 0x9FFF) || in(c, 0xF900, 0xFAFF) || in(c, 0x20000, 0x3134F);
}

bool is_latin(char32_t c) {
  return in(c, U'a', U'z') || in(c, U'A', U'Z') || (in(c, 0x00C0, 0x024F) && c != 0x00D7 && c != 0x00F7) ||
         in(c, 0xFF21, 0xFF3A) || in(c, 0xFF41, 0xFF5A);
}

// A letter of a name in any script people here write names in.
bool is_letter(char32_t c) {
  return is_latin(c) || is_cjk(c) || in(c, 0x0370, 0x052F) || in(c, 0x3040, 0x30FF) || in(c, 0xAC00, 0xD7AF) ||
         in(c, 0x0600, 0x06FF) || in(c, 0x0F00, 0x0FFF) || in(c, 0x1800, 0x18AF) || in(c, 0xA000, 0xA4CF);
}

// Marks that join the parts of one name: 阿依古丽·买买提, Jean-Luc, O'Neil.
bool is_name_joiner(char32_t c) {
  return c == 0x00B7 || c == 0x2027 || c == 0x30FB || c == 0x2022 || c == 0xFF0E || c == U'.' || c == U'-' ||
         c == U'\'' || c == 0x2019 || c == 0x2010 || c == 0x2011;
}

// What parts the pieces of a chat line.
bool is_piece_separator(char32_t c) {
  static constexpr std::u32string_view marks = U",，、;；:：|｜/／\\。．!！?？\"“”~～…=＝　\t";
  return is_blank(c) || marks.find(c) != View::npos;
}

char32_t closing_bracket(char32_t c) {
  static constexpr std::u32string_view open = U"(（[【〔［<《〈{｛", close = U")）]】〕］>》〉}｝";
  const std::size_t i = open.find(c);
  return i == View::npos ? 0 : close[i];
}

// --- Words ---

bool equals_any(View s, std::initializer_list<View> words) {
  return std::find(words.begin(), words.end(), s) != words.end();
}

Str lower_ascii(View s) {
  Str out(s);
  for (char32_t& c : out)
    if (in(c, U'A', U'Z')) c = c - U'A' + U'a';
    else if (in(c, U'Ａ', U'Ｚ')) c = c - U'Ａ' + U'a';
    else if (in(c, U'ａ', U'ｚ')) c = c - U'ａ' + U'a';
  return out;
}

enum class Field { none, name, id, phone };

// A column header's or a label's field. The ID words first, so that
// 身份证号码 is an ID and not a phone; then the phone words, so that
// 联系人电话 is a phone and not a name.
Field field_of_word(View raw) {
  Str w;
  for (char32_t c : raw)
    if (!is_blank(c) && c != U'*' && c != U'＊' && c != U':' && c != U'：' && c != U'\t') w.push_back(c);
  // "（必填）" and the like after the word.
  if (const std::size_t b = w.find_first_of(U"(（"); b != Str::npos && b > 0) w.resize(b);
  const Str lower = lower_ascii(w);
  if (w.empty() || w.size() > 10) return Field::none;
  const auto has = [&](View part) { return w.find(part) != Str::npos; };
  if (has(U"类型") || has(U"有效期") || has(U"地址") || has(U"签发")) return Field::none;
  if (has(U"身份证") || has(U"身份證") || has(U"证件号") || has(U"證件號") || w == U"证件" || has(U"身份号") ||
      equals_any(lower, {U"id", U"idcard", U"id号", U"idno", U"id number", U"idnumber", U"身份"}))
    return Field::id;
  if (has(U"手机") || has(U"手機") || has(U"电话") || has(U"電話") || has(U"联系方式") || has(U"联系号码") ||
      equals_any(w, {U"号码", U"手机号码", U"联系电话"}) ||
      equals_any(lower, {U"phone", U"mobile", U"tel", U"telephone", U"cell", U"mobilephone", U"phonenumber"}))
    return Field::phone;
  if (has(U"姓名") || has(U"名字") || equals_any(w, {U"客户", U"联系人", U"预约人", U"申请人", U"持证人", U"名称",
                                                       U"称呼", U"户名", U"本人姓名", U"客户名称"}) ||
      equals_any(lower, {U"name", U"fullname", U"full name"}))
    return Field::name;
  return Field::none;
}

// Column headers that are no field of ours: their columns are ignored.
bool is_other_column_word(View w) {
  return equals_any(w, {U"序号", U"编号", U"序", U"No", U"NO", U"No.", U"性别", U"关系", U"与本人关系", U"备注",
                        U"住址", U"地址", U"家庭住址", U"年龄", U"出生日期", U"生日", U"民族", U"是否已预约",
                        U"预约状态", U"状态", U"网点", U"预约网点", U"兑换网点", U"数量", U"预约数量", U"兑换数量",
                        U"银行", U"职业", U"微信", U"微信号", U"邮箱", U"说明", U"日期", U"时间", U"预约时间",
                        U"兑换时间", U"金额", U"账号", U"卡号", U"银行卡号", U"籍贯", U"单位", U"工作单位", U"部门",
                        U"城市", U"省份", U"区县", U"签名", U"是否本人", U"证件类型", U"类别", U"品种", U"币种",
                        U"预约银行", U"兑换银行", U"已预约", U"结果", U"批次", U"组别", U"分组", U"登记人"});
}

bool is_relation_word(View w) {
  static constexpr std::u32string_view words[] = {
      U"本人",   U"自己",   U"我",     U"妈",     U"妈妈",   U"老妈",   U"我妈",   U"母亲",   U"爸",
      U"爸爸",   U"老爸",   U"我爸",   U"父亲",   U"爷爷",   U"奶奶",   U"外公",   U"外婆",   U"姥姥",
      U"姥爷",   U"老公",   U"老婆",   U"我老公", U"我老婆", U"丈夫",   U"妻子",   U"爱人",   U"配偶",
      U"儿子",   U"女儿",   U"大儿子", U"小儿子", U"大女儿", U"小女儿", U"孩子",   U"哥",     U"哥哥",
      U"姐",     U"姐姐",   U"弟",     U"弟弟",   U"妹",     U"妹妹",   U"大哥",   U"二哥",   U"大姐",
      U"二姐",   U"表哥",   U"表姐",   U"表弟",   U"表妹",   U"堂哥",   U"堂姐",   U"堂弟",   U"堂妹",
      U"岳父",   U"岳母",   U"公公",   U"婆婆",   U"叔叔",   U"阿姨",   U"舅舅",   U"舅妈",   U"姑姑",
      U"姑父",   U"姨",     U"大姨",   U"小姨",   U"姨妈",   U"伯伯",   U"大伯",   U"婶婶",   U"侄子",
      U"侄女",   U"外甥",   U"外甥女", U"孙子",   U"孙女",   U"外孙",   U"外孙女", U"儿媳",   U"女婿",
      U"朋友",   U"同事",   U"同学",   U"邻居",   U"家人",   U"亲戚",   U"父",     U"母",     U"子",
      U"媳妇",   U"媳妇儿", U"儿媳妇", U"老伴",   U"对象",   U"女朋友", U"男朋友", U"孩子他爸", U"孩子他妈",
      U"孩他爸", U"孩他妈", U"我姨",   U"大姑",   U"小姑",   U"姑妈",   U"姨父",   U"姨夫",   U"老丈人",
      U"丈母娘", U"闺女",   U"儿媳",   U"老头",   U"老太太", U"老爷子", U"公婆",   U"爸妈",   U"你",
      U"女",     U"夫",     U"妻",     U"户主",   U"领导",   U"老师",   U"师傅",   U"自己人", U"亲属"};
  return std::find(std::begin(words), std::end(words), w) != std::end(words);
}

bool is_gender_word(View w) { return equals_any(w, {U"男", U"女", U"男性", U"女性", U"先生", U"女士", U"男士"}); }

// What chats say around the people: never a name.
bool is_chat_word(View w) {
  return equals_any(w, {U"收到",   U"好的",   U"好",     U"嗯",     U"嗯嗯",   U"OK",     U"ok",     U"Ok",
                        U"谢谢",   U"多谢",   U"感谢",   U"辛苦",   U"辛苦了", U"明白",   U"知道了", U"没问题",
                        U"在吗",   U"哈哈",   U"哈哈哈", U"嗯呢",   U"对",     U"是的",   U"不是",   U"好滴",
                        U"行",     U"可以",   U"麻烦",   U"拜托",   U"加油",   U"晚安",   U"早",     U"早上好",
                        U"大家好", U"你好",   U"您好",   U"名单",   U"如下",   U"以下",   U"附上",   U"发一下",
                        U"收",     U"已收到", U"好嘞",   U"好哒",   U"谢啦",   U"谢了",   U"抱拳",   U"微笑",
                        U"合计",   U"总计",   U"共计",   U"小计",   U"总数",   U"人数",   U"备注",   U"姓名",
                        U"身份证", U"手机",   U"电话",   U"号码",   U"信息",   U"资料",   U"注意",   U"提醒",
                        U"明天",   U"今天",   U"后天",   U"上午",   U"下午",   U"晚上",   U"中午",   U"记得",
                        U"预约",   U"纪念币", U"抢",     U"开抢",   U"登录",   U"提前",   U"OK了",   U"好了",
                        U"应该是", U"应该",   U"对了",   U"更正",   U"更正一下", U"改一下", U"补充",   U"另外",
                        U"还有",   U"以及",   U"然后",   U"报名",   U"联系",   U"接龙",   U"例",     U"例如",   U"格式"});
}

// Chinese numerals as list numbering uses them.
bool is_chinese_numeral(char32_t c) { return View(U"一二三四五六七八九十百零〇两壹贰叁肆伍陆柒捌玖拾").find(c) != View::npos; }

bool starts_total(View w) {
  for (View t : {View(U"合计"), View(U"总计"), View(U"共计"), View(U"小计"), View(U"总数"), View(U"总人数"),
                 View(U"人数合计"), View(U"汇总")})
    if (w.substr(0, t.size()) == t) return true;
  // "共6人", "一共8个".
  for (View t : {View(U"共"), View(U"一共")})
    if (w.size() > t.size() && w.substr(0, t.size()) == t && (is_digit(w[t.size()]) || is_chinese_numeral(w[t.size()])))
      return true;
  const Str lower = lower_ascii(w);
  return lower.starts_with(U"total") || lower.starts_with(U"sum");
}


// --- Numbers ---

enum class NumberKind { id, phone, id_lost, other };

bool id_check_digit_right(View digits) {  // 18 characters, ASCII
  static constexpr int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (std::size_t k = 0; k < 17; ++k) sum += static_cast<int>(digits[k] - U'0') * weights[k];
  return U"10X98765432"[sum % 11] == digits[17];
}

bool all_ascii_digits(View s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char32_t c) { return in(c, U'0', U'9'); });
}

// The shape of a number's characters (ASCII digits and X): 18 characters of
// an ID, an old 15-digit ID, or a mobile phone, with a country code before
// it gone. An 18-digit ID whose last three digits are zeros and whose check
// digit is wrong was cut to 15 digits by a spreadsheet.
std::optional<std::pair<NumberKind, Str>> shape(View d) {
  const bool x_last = !d.empty() && d.back() == U'X';
  const View body = x_last ? d.substr(0, d.size() - 1) : d;
  if (!all_ascii_digits(body)) return std::nullopt;
  if (d.size() == 18) {
    if (!x_last && d.substr(15) == U"000" && !id_check_digit_right(d)) return std::pair{NumberKind::id_lost, Str()};
    return std::pair{NumberKind::id, Str(d)};
  }
  if (x_last) return std::nullopt;
  if (d.size() == 11 && d[0] == U'1') return std::pair{NumberKind::phone, Str(d)};
  if (d.size() == 13 && d.starts_with(U"861")) return std::pair{NumberKind::phone, Str(d.substr(2))};
  if (d.size() == 15 && d.starts_with(U"00861")) return std::pair{NumberKind::phone, Str(d.substr(4))};
  if (d.size() == 15) return std::pair{NumberKind::id, Str(d)};
  return std::nullopt;
}

// A spreadsheet's scientific form at s[i]: digits, a fraction, E, a sign,
// an exponent of 10 or more (1.10105E+17). The index after it, or i.
std::size_t scientific_end(View s, std::size_t i) {
  std::size_t j = i;
  while (j < s.size() && is_digit(s[j])) ++j;
  if (j == i) return i;
  if (j < s.size() && s[j] == U'.') {
    std::size_t k = j + 1;
    while (k < s.size() && is_digit(s[k])) ++k;
    if (k == j + 1) return i;
    j = k;
  }
  if (j >= s.size() || (s[j] != U'E' && s[j] != U'e')) return i;
  ++j;
  if (j < s.size() && (s[j] == U'+' || s[j] == U'-')) ++j;
  std::size_t digits = 0;
  int exponent = 0;
  for (; j < s.size() && is_digit(s[j]); ++j, ++digits)
    if (digits < 3) exponent = exponent * 10 + static_cast<int>(ascii_digit(s[j]) - U'0');
  if (digits == 0 || digits > 3 || exponent < 10) return i;
  return j;
}

// Between two groups of one written number: one or two of a blank, a dash or a dot.
bool joins_groups(View gap) {
  if (gap.empty() || gap.size() > 2) return false;
  return std::all_of(gap.begin(), gap.end(), [](char32_t c) {
    return c == U' ' || c == U'-' || c == U'.' || c == U'－' || c == U'—' || c == U'–' || c == U'‐' || c == U'．' ||
           c == U'_';
  });
}

struct Number {
  std::size_t begin = 0, end = 0;  // in the line
  NumberKind kind = NumberKind::other;
  Str filled;                       // ASCII digits and X
};

struct Group {
  std::size_t begin, end;  // digits, and an X at the end when one follows
};

// Digits and X as a form takes them.
Str plain_digits(View written) {
  Str out;
  for (char32_t c : written)
    if (is_digit(c)) out.push_back(ascii_digit(c));
    else if (is_x(c)) out.push_back(U'X');
  return out;
}

// A mistyped number kept for its field: an X only as an ID's last character.
Str for_field(Str digits, bool id) {
  const bool x_last = id && !digits.empty() && digits.back() == U'X';
  std::erase(digits, U'X');
  if (x_last) digits.push_back(U'X');
  return digits;
}

// Where a country code written before a phone starts: "+86 ", "(+86)",
// "（86）", "0086-". Returns begin unchanged when there is none.
std::size_t country_code_start(View s, std::size_t digits_begin) {
  std::size_t b = digits_begin;
  if (b > 0 && s[b - 1] == U'+') --b;
  else if (b > 0 && s[b - 1] == U'＋') --b;
  if (b > 0 && (s[b - 1] == U'(' || s[b - 1] == U'（')) --b;
  return b;
}

// Every number of a line: groups of digits parted by a blank, a dash or a
// dot are tried together, the longest that has a number's shape first.
std::vector<Number> find_numbers(View s) {
  std::vector<Group> groups;
  for (std::size_t i = 0; i < s.size();) {
    if (!is_digit(s[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && is_digit(s[j])) ++j;
    // An X ends an ID only where no letter goes on after it.
    if (j < s.size() && is_x(s[j]) && (j + 1 == s.size() || !is_latin(s[j + 1]))) ++j;
    groups.push_back({i, j});
    i = j;
  }
  std::vector<Number> out;
  for (std::size_t g = 0; g < groups.size();) {
    const std::size_t begin = groups[g].begin;
    // A number in scientific form that a spreadsheet made of an ID.
    if (const std::size_t sci = scientific_end(s, begin); sci != begin) {
      const bool before_ok = begin == 0 || !is_digit(s[begin - 1]);
      if (before_ok) {
        out.push_back({begin, sci, NumberKind::id_lost, {}});
        while (g < groups.size() && groups[g].begin < sci) ++g;
        continue;
      }
    }
    std::size_t last = g;
    while (last + 1 < groups.size() && last - g < 6 &&
           joins_groups(s.substr(groups[last].end, groups[last + 1].begin - groups[last].end)) &&
           (s[groups[last].end - 1] != U'X' && !is_x(s[groups[last].end - 1])))
      ++last;
    bool taken = false;
    for (std::size_t k = last + 1; k-- > g;) {
      const Str d = plain_digits(s.substr(begin, groups[k].end - begin));
      if (auto sh = shape(d)) {
        out.push_back({begin, groups[k].end, sh->first, sh->second});
        g = k + 1;
        taken = true;
        break;
      }
    }
    if (!taken) {
      out.push_back({begin, groups[g].end, NumberKind::other, plain_digits(s.substr(begin, groups[g].end - begin))});
      ++g;
    }
  }
  // A country code's plus and bracket belong to the phone as written.
  for (Number& n : out) {
    if (n.kind != NumberKind::phone) continue;
    std::size_t b = country_code_start(s, n.begin);
    n.begin = b;
    if (n.end < s.size() && (s[n.end] == U')' || s[n.end] == U'）') && b < n.begin) ++n.end;
  }
  // "(86) 138 0013 8000": a bracketed code as a number of its own before a phone.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    Number& code = out[i];
    const Number& phone = out[i + 1];
    if (code.kind == NumberKind::other && (code.filled == U"86" || code.filled == U"0086") &&
        phone.kind == NumberKind::phone && phone.begin - code.end <= 3) {
      code.kind = NumberKind::phone;
      code.begin = country_code_start(s, code.begin);
      code.filled = phone.filled;
      code.end = phone.end;
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
  }
  return out;
}

// --- Names ---

// What is left of a piece once what is not part of a name has gone:
// invisible characters, emoji, bracketed notes, a label glued on.
Str without_noise(View piece) {
  Str out;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char32_t c = piece[i];
    if (is_invisible(c) || is_emoji(c)) continue;
    if (const char32_t close = closing_bracket(c); close != 0) {
      const std::size_t end = piece.find(close, i + 1);
      if (end != View::npos) {
        i = end;
        continue;
      }
      continue;  // an unclosed bracket: the bracket alone goes
    }
    if (View(U")）]】〕］>》〉}｝\"“”「」『』").find(c) != View::npos) continue;
    out.push_back(c);
  }
  return out;
}

Str trim(View s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (is_blank(s[b]) || s[b] == U'\t' || is_invisible(s[b]))) ++b;
  while (e > b && (is_blank(s[e - 1]) || s[e - 1] == U'\t' || is_invisible(s[e - 1]))) --e;
  return Str(s.substr(b, e - b));
}

// Label words glued before a name ("姓名张三", "客户姓名：张三" after its colon went).
Str without_label_prefix(Str piece) {
  for (View label : {View(U"客户姓名"), View(U"本人姓名"), View(U"姓名"), View(U"名字"), View(U"联系人"),
                     View(U"预约人"), View(U"申请人")}) {
    if (piece.size() > label.size() && View(piece).substr(0, label.size()) == label)
      return trim(View(piece).substr(label.size()));
  }
  return piece;
}

// Punctuation a chat leaves around a name.
Str trim_punctuation(View s) {
  const auto edge = [](char32_t c) {
    return !is_letter(c) && !is_digit(c) && c != 0x00B7 && c != 0x2027 && c != 0x30FB;
  };
  std::size_t b = 0, e = s.size();
  while (b < e && edge(s[b])) ++b;
  while (e > b && edge(s[e - 1])) --e;
  return Str(s.substr(b, e - b));
}

bool has_letter(View s) { return std::any_of(s.begin(), s.end(), is_letter); }
bool has_digit(View s) { return std::any_of(s.begin(), s.end(), is_digit); }
bool all_cjk(View s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_cjk); }
bool all_latin_words(View s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char32_t c) { return is_latin(c) || is_name_joiner(c) || c == U' '; });
}

// Numbering before a name: "1." "2、" "(3)" "①" "一、" "第1位：" "No.2" "•".
Str without_numbering(View s) {
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  const auto after = [&](std::size_t j) {
    while (j < s.size() && (is_blank(s[j]) || View(U".、．:：)）,，-").find(s[j]) != View::npos)) ++j;
    return Str(s.substr(j));
  };
  if (i >= s.size()) return {};
  const char32_t c = s[i];
  if (in(c, 0x2460, 0x24FF) || in(c, 0x2776, 0x2793) || in(c, 0x3251, 0x325F) || in(c, 0x32B1, 0x32BF))
    return after(i + 1);
  if (View(U"•·●○■□▪◆◇★☆▶►-*>#~+").find(c) != View::npos) return without_numbering(s.substr(i + 1));
  if (c == U'第') {
    std::size_t j = i + 1;
    while (j < s.size() && (is_digit(s[j]) || is_chinese_numeral(s[j]))) ++j;
    if (j > i + 1 && j < s.size() && View(U"位个人名组条号").find(s[j]) != View::npos) return after(j + 1);
  }
  if (s.substr(i, 3) == U"No." || s.substr(i, 3) == U"NO.") {
    std::size_t j = i + 3;
    while (j < s.size() && is_digit(s[j])) ++j;
    return after(j);
  }
  if (c == U'(' || c == U'（' || is_digit(c) || is_chinese_numeral(c)) {
    std::size_t j = i + (c == U'(' || c == U'（' ? 1 : 0);
    const std::size_t digits_begin = j;
    while (j < s.size() && (is_digit(s[j]) || is_chinese_numeral(s[j]))) ++j;
    if (j == digits_begin || j - digits_begin > 3 || j >= s.size()) return Str(s.substr(i));
    if (View(U".、．)）:：,，").find(s[j]) != View::npos) return after(j + 1);
    if (is_blank(s[j]) && is_digit(s[digits_begin])) return after(j);
  }
  return Str(s.substr(i));
}

// Whether a cleaned piece can be a person's name: letters, no digits, not a
// word that names a field, a relation, a sex or a chat's courtesy; a
// Chinese name of two to five characters, longer only with a middle dot.
bool name_like(View w) {
  if (w.empty() || !has_letter(w) || has_digit(w)) return false;
  if (field_of_word(w) != Field::none || is_other_column_word(w) || is_relation_word(w) || is_gender_word(w) ||
      is_chat_word(w) || starts_total(w))
    return false;
  if (all_latin_words(w)) return w.size() >= 2 && w.size() <= 40;
  const std::size_t letters = static_cast<std::size_t>(std::count_if(w.begin(), w.end(), is_letter));
  const bool dotted = std::any_of(w.begin(), w.end(), [](char32_t c) { return c == 0x00B7 || c == 0x2027 || c == 0x30FB || c == 0x2022; });
  if (dotted) return letters >= 2 && w.size() <= 30;
  // "还有我爸", "帮我妈", "先报个名", "赵德明孙女": the writer speaking, or
  // whose relative someone is; words like these are in no name.
  if (w.find_first_of(U"我你的了吗吧呢啊呀哦嘛么个这那哪什怎是给帮把被让请都就要报填抢约") != View::npos ||
      w.ends_with(U"爸") || w.ends_with(U"妈"))
    return false;
  for (std::size_t n = 2; n <= 3 && n < w.size(); ++n)
    if (is_relation_word(w.substr(w.size() - n))) return false;
  if (!all_cjk(w)) return std::all_of(w.begin(), w.end(), [](char32_t c) { return is_letter(c) || is_name_joiner(c) || c == U' '; }) && letters >= 2 && letters <= 12;
  return letters >= 2 && letters <= 5;
}

// "儿子刘小明", "我妈李秀英": a relation word of two characters or more
// glued before a Chinese name.
Str without_relation_prefix(Str w) {
  if (!all_cjk(w) || w.size() < 4) return w;
  for (std::size_t n = std::min<std::size_t>(3, w.size() - 2); n >= 2; --n)
    if (is_relation_word(View(w).substr(0, n))) return Str(View(w).substr(n));
  return w;
}

// A name from a piece of a chat line, or empty.
Str name_of_piece(View piece) {
  Str w = trim_punctuation(trim(without_noise(piece)));
  w = without_relation_prefix(trim_punctuation(without_label_prefix(without_numbering(w))));
  return name_like(w) ? w : Str();
}

// A name cell of a table: whatever it holds, without noise, numbering and a
// relation in brackets; empty when no letter is left.
Str name_of_cell(View cell) {
  // A cell with a line break: its lines as one, Chinese run together,
  // other writing parted by a blank.
  Str w;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] != U'\r' && cell[i] != U'\n') {
      w.push_back(cell[i]);
      continue;
    }
    std::size_t j = i;
    while (j < cell.size() && (cell[j] == U'\r' || cell[j] == U'\n')) ++j;
    const bool cjk_both = !w.empty() && is_cjk(w.back()) && j < cell.size() && is_cjk(cell[j]);
    if (!cjk_both) w.push_back(U' ');
    i = j - 1;
  }
  w = trim_punctuation(trim(without_noise(w)));
  w = without_relation_prefix(trim_punctuation(without_label_prefix(without_numbering(w))));
  if (!has_letter(w) || is_gender_word(w) || is_relation_word(w) || starts_total(w)) return {};
  // A number, perhaps in a spreadsheet's scientific form, is no name.
  const auto digits = std::count_if(w.begin(), w.end(), is_digit);
  if (digits > std::count_if(w.begin(), w.end(), is_letter)) return {};
  // Blanks inside a cell's name stay (阿依古丽 买买提), doubled ones go.
  Str out;
  for (char32_t c : w) {
    const char32_t b = is_blank(c) || c == U'\t' ? U' ' : c;
    if (b == U' ' && !out.empty() && out.back() == U' ') continue;
    out.push_back(b);
  }
  return out;
}

// --- Lines ---

struct Line {
  View text;
  int number = 0;  // counted from 1
  int last = 0;    // the last line it takes, when a number was broken over two
};

std::vector<Line> lines_of(View text) {
  std::vector<Line> out;
  int number = 1;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(U"\r\n");
    if (end == View::npos) {
      out.push_back({text, number});
      break;
    }
    out.push_back({text.substr(0, end), number++});
    const std::size_t next = end + (text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n' ? 2 : 1);
    text.remove_prefix(next);
  }
  return out;
}

bool blank_line(View s) {
  return std::all_of(s.begin(), s.end(), [](char32_t c) { return is_blank(c) || c == U'\t' || is_invisible(c); });
}

// --- One person being read ---

struct Draft {
  Str name, id, phone;
  int first_line = 0, last_line = 0;
  std::vector<std::pair<Str, Str>> rewritten;
  bool id_lost = false;
  bool labelled = false;  // begun by "姓名：…"
  bool same_phone = false;  // "电话同上": the phone of the person before
  Str reference;            // "刘芳的手机是…": a correction for 刘芳
  bool has_number() const { return !id.empty() || !phone.empty() || id_lost; }
  bool empty() const { return name.empty() && !has_number(); }
};

Person finish(const Draft& d) {
  Person p;
  p.name = encode(d.name);
  p.id = encode(d.id);
  p.phone = encode(d.phone);
  p.first_line = d.first_line;
  p.last_line = d.last_line;
  p.id_lost = d.id_lost && d.id.empty();
  for (const auto& [written, filled] : d.rewritten) p.rewritten.push_back({encode(written), encode(filled)});
  return p;
}

void note_rewrite(Draft& d, View written, View filled) {
  const Str w = trim(written);
  if (w != filled) d.rewritten.push_back({w, Str(filled)});
}

// --- Chat lines ---

// What one line of a chat holds, in order.
struct Token {
  // same: "同上", "同奶奶" after a phone label; reference: "刘芳的" before a
  // label, the person a later correction is for.
  enum Kind { name, number, label, boundary, same, reference } kind;
  Str text;          // the name, or the number as filled
  Str written;       // the number as written
  NumberKind number_kind = NumberKind::other;
  Field label_field = Field::none;
};

struct LineTokens {
  std::vector<Token> tokens;
  bool has_number = false;  // an ID, a phone or a lost ID
  bool header = false;      // only field and column words
  bool total = false;
  bool for_all = false;     // "手机号都填我的：…": for everyone above
  bool lone_label = false;  // "身份证号：" alone, its number on the next line
  bool time = false;        // a sender's line: "李四 14:32"
  bool ends_with_colon = false;
};

// Cleans a line: invisible characters and emoji go, every blank becomes a space.
Str clean_line(View s) {
  Str out;
  for (char32_t c : s) {
    if (is_invisible(c) || is_emoji(c)) continue;
    out.push_back(is_blank(c) ? U' ' : c);
  }
  return out;
}

bool has_time(View s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if ((s[i] == U':' || s[i] == U'：') && i > 0 && is_digit(s[i - 1]) && is_digit(s[i + 1]) && is_digit(s[i + 2]) &&
        (i + 3 == s.size() || !is_digit(s[i + 3])))
      return true;
  }
  return false;
}

// Pieces of the text between numbers, as tokens: labels, names, and the
// hard borders between people (；).
void piece_tokens(View text, LineTokens& out, bool line_start) {
  Str rest = line_start ? without_noise(without_numbering(text)) : without_noise(text);
  std::size_t i = 0;
  std::vector<Token> names_run;  // names parted by blanks only, for names of two parts
  const auto flush = [&] {
    if (names_run.size() == 2) {
      const Str& a = names_run[0].text;
      const Str& b = names_run[1].text;
      const bool latin = all_latin_words(a) && all_latin_words(b);
      const bool long_cjk = !latin && a.size() >= 2 && b.size() >= 2 && a.size() + b.size() >= 6;
      if (latin || long_cjk) {
        out.tokens.push_back({Token::name, a + U" " + b, {}, NumberKind::other, Field::none});
        names_run.clear();
        return;
      }
    }
    for (Token& t : names_run) out.tokens.push_back(std::move(t));
    names_run.clear();
  };
  // A name before a colon with another name after it is who the person is
  // to the writer ("我的：刘洋", "老公：刘强"): the name after the colon wins.
  std::size_t before_colon = static_cast<std::size_t>(-1);
  bool first_piece = line_start;
  while (i < rest.size()) {
    if (is_piece_separator(rest[i])) {
      const char32_t c = rest[i];
      if (c != U' ') flush();
      if ((c == U':' || c == U'：') && !out.tokens.empty() && out.tokens.back().kind == Token::name)
        before_colon = out.tokens.size() - 1;
      if (c == U'；' || c == U';' || c == U'。') out.tokens.push_back({Token::boundary, {}, {}, NumberKind::other, Field::none});
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < rest.size() && !is_piece_separator(rest[j])) ++j;
    const View raw(rest.data() + i, j - i);
    i = j;
    if (raw.front() == U'@' || raw.front() == U'＠') continue;  // an @mention names who is told, not who goes
    Str piece = trim_punctuation(raw);
    if (piece.empty()) continue;
    if (starts_total(piece) && first_piece) out.total = true;
    first_piece = false;
    if (piece.find(U'都') != Str::npos || piece.find(U"全部") != Str::npos) out.for_all = true;
    // "刘芳的手机是", "李强的身份证": a correction for someone named before.
    if (const std::size_t of = piece.find(U'的'); of != Str::npos && of > 0) {
      const Field f = field_of_word(View(piece).substr(of + 1, std::min<std::size_t>(5, piece.size() - of - 1)));
      const Field g = f != Field::none ? f : field_of_word(View(piece).substr(of + 1));
      const Str who = name_of_piece(View(piece).substr(0, of));
      if (g != Field::none && !who.empty()) {
        flush();
        out.tokens.push_back({Token::reference, who, {}, NumberKind::other, Field::none});
        out.tokens.push_back({Token::label, {}, {}, NumberKind::other, g});
        continue;
      }
    }
    // "同上", "手机同上", "同奶奶": the same as the person before.
    if (const std::size_t same = piece.find(U'同'); same != Str::npos &&
        (same == 0 || field_of_word(View(piece).substr(0, same)) != Field::none) &&
        (piece.ends_with(U"同上") || piece.ends_with(U"同前") || same == 0)) {
      flush();
      if (same > 0) out.tokens.push_back({Token::label, {}, {}, NumberKind::other, field_of_word(View(piece).substr(0, same))});
      out.tokens.push_back({Token::same, {}, {}, NumberKind::other, Field::none});
      continue;
    }
    // "马小军身份证号": a label glued after a name, its number to follow.
    {
      Field glued = Field::none;
      Str name;
      for (View label : {View(U"身份证号码"), View(U"身份证号"), View(U"身份证"), View(U"证件号码"), View(U"证件号"),
                         View(U"手机号码"), View(U"手机号"), View(U"手机"), View(U"电话号码"), View(U"电话"),
                         View(U"联系电话"), View(U"联系方式")}) {
        if (piece.size() > label.size() + 1 && View(piece).ends_with(label)) {
          name = name_of_piece(View(piece).substr(0, piece.size() - label.size()));
          if (!name.empty()) glued = field_of_word(label);
          break;
        }
      }
      if (glued != Field::none) {
        flush();
        out.tokens.push_back({Token::name, name, {}, NumberKind::other, Field::none});
        out.tokens.push_back({Token::label, {}, {}, NumberKind::other, glued});
        continue;
      }
    }
    // A field word, alone or glued before a value: "电话", "身份证号".
    if (const Field f = field_of_word(piece); f != Field::none) {
      flush();
      out.tokens.push_back({Token::label, {}, {}, NumberKind::other, f});
      continue;
    }
    if (is_other_column_word(piece)) {
      flush();
      continue;
    }
    const Str name = name_of_piece(piece);
    if (name.empty()) {
      // A word that is no name parts names as a comma does, but a relation
      // word does not ("妈妈 李秀英").
      if (!is_relation_word(piece) && !is_gender_word(piece)) flush();
      continue;
    }
    if (View(name) != View(piece) && name.size() + 2 <= piece.size()) flush();  // "姓名张三": a label was glued on
    if (before_colon != static_cast<std::size_t>(-1) && before_colon + 1 == out.tokens.size() && names_run.empty()) {
      out.tokens.erase(out.tokens.begin() + static_cast<std::ptrdiff_t>(before_colon));
    }
    before_colon = static_cast<std::size_t>(-1);
    names_run.push_back({Token::name, name, {}, NumberKind::other, Field::none});
  }
  flush();
}

LineTokens tokens_of_line(View raw) {
  LineTokens out;
  const Str s = clean_line(raw);
  out.time = has_time(s);
  {
    const Str t = trim(s);
    out.ends_with_colon = !t.empty() && (t.back() == U':' || t.back() == U'：');
  }
  const std::vector<Number> numbers = find_numbers(s);
  std::size_t at = 0;
  bool words = false, other = false;
  for (const Number& n : numbers) {
    if (n.kind == NumberKind::other && n.filled.size() < 5) continue;  // numbering, ages, counts
    piece_tokens(View(s).substr(at, n.begin - at), out, at == 0);
    out.tokens.push_back({Token::number, n.filled, Str(View(s).substr(n.begin, n.end - n.begin)), n.kind, Field::none});
    if (n.kind != NumberKind::other) out.has_number = true;
    at = n.end;
  }
  piece_tokens(View(s).substr(at), out, at == 0);
  // A header line: field words, maybe other column words, nothing else.
  Str rest;
  for (char32_t c : s) rest.push_back(c);
  std::size_t i = 0;
  int fields = 0;
  while (i < rest.size()) {
    if (is_piece_separator(rest[i]) || rest[i] == U'\t') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < rest.size() && !is_piece_separator(rest[j]) && rest[j] != U'\t') ++j;
    const Str piece = trim_punctuation(View(rest).substr(i, j - i));
    i = j;
    if (piece.empty()) continue;
    words = true;
    if (field_of_word(piece) != Field::none) ++fields;
    else if (!is_other_column_word(piece)) other = true;
  }
  out.header = words && fields > 0 && !other && numbers.empty();
  out.lone_label = out.tokens.size() == 1 && out.tokens[0].kind == Token::label &&
                   out.tokens[0].label_field != Field::name && out.ends_with_colon;
  return out;
}

// The people of one chat line, in order: a new person begins where a field
// the person has already comes again, where a name comes after a person
// with a name and a number, and at "；".
// A number of no shape that is plainly a mistyped one: 10 or 12 digits
// starting with 1 for a phone, 17 digits with a province's code for an ID.
bool mistyped_phone(View d) { return (d.size() == 10 || d.size() == 12) && d[0] == U'1' && all_ascii_digits(d); }
bool mistyped_id(View d) {
  if (d.size() != 17 || !all_ascii_digits(d)) return false;
  const int province = static_cast<int>(d[0] - U'0') * 10 + static_cast<int>(d[1] - U'0');
  return (province >= 11 && province <= 15) || (province >= 21 && province <= 23) || (province >= 31 && province <= 37) ||
         (province >= 41 && province <= 46) || (province >= 50 && province <= 54) || (province >= 61 && province <= 65);
}

std::vector<Draft> people_of_line(const LineTokens& line, int number, Field pending_label = Field::none,
                                  int last_line = 0) {
  std::vector<Draft> out;
  Draft d;
  Str typo_phone, typo_id;  // taken only beside a number of the right shape
  const auto close = [&] {
    if (!d.id.empty() && d.phone.empty() && !typo_phone.empty()) d.phone = typo_phone;
    if (!d.phone.empty() && d.id.empty() && !d.id_lost && !typo_id.empty()) d.id = typo_id;
    typo_phone.clear();
    typo_id.clear();
    if (!d.empty() || !d.reference.empty() || d.same_phone) out.push_back(std::move(d));
    d = Draft{};
  };
  // Two ID-shaped numbers of which only one has a right check digit: the
  // other is a bank card or the like, not a second person.
  std::vector<const Token*> ids;
  for (const Token& t : line.tokens)
    if (t.kind == Token::number && t.number_kind == NumberKind::id) ids.push_back(&t);
  const Token* ignored_id = nullptr;
  if (ids.size() == 2) {
    const bool right0 = ids[0]->text.size() == 18 && id_check_digit_right(ids[0]->text);
    const bool right1 = ids[1]->text.size() == 18 && id_check_digit_right(ids[1]->text);
    if (right0 != right1) ignored_id = right0 ? ids[1] : ids[0];
  }
  for (const Token& t : line.tokens) {
    switch (t.kind) {
      case Token::boundary:
        close();
        pending_label = Field::none;
        break;
      case Token::same:
        if (pending_label == Field::phone && d.phone.empty()) d.same_phone = true;
        pending_label = Field::none;
        break;
      case Token::reference:
        if (!d.empty()) close();
        d.reference = t.text;
        break;
      case Token::label:
        pending_label = t.label_field;
        if (t.label_field == Field::name && (!d.name.empty() || d.has_number())) close();
        if (t.label_field == Field::name) d.labelled = true;
        break;
      case Token::name:
        if (!d.name.empty() && d.has_number()) close();
        if (d.name.empty()) d.name = t.text;
        pending_label = Field::none;
        break;
      case Token::number: {
        if (&t == ignored_id) break;
        NumberKind kind = t.number_kind;
        // A number after its label is that field, even when mistyped.
        if (kind == NumberKind::other) {
          if (pending_label == Field::id) kind = NumberKind::id;
          else if (pending_label == Field::phone) kind = NumberKind::phone;
          else {
            if (mistyped_phone(t.text) && typo_phone.empty()) typo_phone = t.text;
            if (mistyped_id(t.text) && typo_id.empty()) typo_id = t.text;
            break;
          }
        }
        pending_label = Field::none;
        if (kind == NumberKind::id_lost) {
          if (!d.id.empty() || d.id_lost) close();
          d.id_lost = true;
          break;
        }
        Str& field = kind == NumberKind::id ? d.id : d.phone;
        if (!field.empty() || (kind == NumberKind::id && d.id_lost)) close();
        const Str filled = for_field(t.text, kind == NumberKind::id);
        if (filled.empty()) break;
        (kind == NumberKind::id ? d.id : d.phone) = filled;
        note_rewrite(d, t.written, filled);
        break;
      }
    }
  }
  close();
  // A lost ID alone fills nothing.
  std::erase_if(out, [](const Draft& p) { return p.name.empty() && p.id.empty() && p.phone.empty() && !p.same_phone; });
  for (Draft& p : out) p.first_line = p.last_line = number;
  if (last_line > number)
    for (Draft& p : out) p.last_line = last_line;
  // A name with no number beside people with numbers is no person of its own.
  const bool any_number = std::any_of(out.begin(), out.end(), [](const Draft& p) { return p.has_number(); });
  if (any_number)
    std::erase_if(out, [](const Draft& p) { return !p.has_number() && !p.labelled && !p.same_phone; });
  return out;
}

// Whether a line's only person can complete the one before: it has no
// name and none of its fields is filled there yet.
bool fills_only_empty_fields(const Draft& into, const Draft& from) {
  if (!from.name.empty()) return false;
  // A field read with the wrong shape may be corrected by one with the right shape.
  const auto replaceable = [](const Str& was, const Str& now, NumberKind kind) {
    if (was.empty()) return true;
    const auto right = [&](const Str& n) { const auto sh = shape(n); return sh && sh->first == kind; };
    return !right(was) && right(now);
  };
  if (!from.id.empty() && (!replaceable(into.id, from.id, NumberKind::id) || into.id_lost)) return false;
  if (from.id_lost && (!into.id.empty() || into.id_lost)) return false;
  if (!from.phone.empty() && !replaceable(into.phone, from.phone, NumberKind::phone)) return false;
  if (from.same_phone && !into.phone.empty()) return false;
  return from.has_number() || from.same_phone;
}

void merge(Draft& into, Draft&& from, int line) {
  if (!from.id.empty()) into.id = std::move(from.id);
  if (!from.phone.empty()) into.phone = std::move(from.phone);
  into.id_lost = into.id_lost || from.id_lost;
  into.same_phone = into.same_phone || from.same_phone;
  for (auto& r : from.rewritten) into.rewritten.push_back(std::move(r));
  into.last_line = line;
}

PeopleReading read_chat(const std::vector<Line>& lines) {
  std::vector<LineTokens> tokens;
  tokens.reserve(lines.size());
  bool any_number = false;
  for (const Line& l : lines) {
    tokens.push_back(tokens_of_line(l.text));
    any_number = any_number || tokens.back().has_number;
    if (!any_number)
      for (const Token& t : tokens.back().tokens)
        if (t.kind == Token::number && t.number_kind == NumberKind::other && t.text.size() >= 5) any_number = true;
  }
  PeopleReading out;
  std::vector<Draft> people;
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t open = none;  // the person later lines may complete
  std::optional<Draft> pending_name;  // a line with a name only, waiting for its numbers
  std::optional<PassedLine> pending_line;
  const auto drop_pending = [&] {
    if (pending_line) out.passed.push_back(*pending_line);
    pending_name.reset();
    pending_line.reset();
  };
  Field carried = Field::none;  // a label alone on the line before
  std::optional<PassedLine> carried_line;
  std::size_t block_start = 0;  // the first person since the last blank line
  const auto add = [&](Draft&& d) {
    if (d.same_phone && d.phone.empty() && !people.empty()) d.phone = people.back().phone;
    people.push_back(std::move(d));
    open = people.size() - 1;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    const LineTokens& lt = tokens[i];
    const auto pass = [&](PassReason r) { out.passed.push_back({l.number, encode(l.text), r}); };
    if (blank_line(l.text)) {
      pass(PassReason::blank);
      open = none;
      block_start = people.size();
      continue;
    }
    const Field label_before = carried;
    carried = Field::none;
    if (carried_line) {
      const PassedLine lone = *carried_line;
      carried_line.reset();
      if (label_before == Field::none || lt.has_number == false) out.passed.push_back(lone);
    }
    if (any_number && lt.lone_label) {
      carried = lt.tokens[0].label_field;
      carried_line = PassedLine{l.number, encode(l.text), PassReason::header};
      continue;
    }
    if (!any_number) {  // a list of names: each name a person ("张三、李四" too)
      std::size_t names = 0;
      if (!lt.header && !lt.total && !lt.time) {
        for (const Token& t : lt.tokens) {
          if (t.kind != Token::name) continue;
          Draft d;
          d.name = t.text;
          d.first_line = d.last_line = l.number;
          people.push_back(std::move(d));
          ++names;
        }
      }
      if (names == 0) pass(lt.header ? PassReason::header : lt.total ? PassReason::total : PassReason::nothing);
      continue;
    }
    std::vector<Draft> found = people_of_line(lt, l.number, label_before, l.last);
    // Without a number or a 姓名 label, a line's name waits for its numbers.
    std::erase_if(found, [](const Draft& d) { return !d.has_number() && !d.labelled && !d.same_phone; });
    // "刘芳的手机是…": the number goes to the 刘芳 read before.
    const std::size_t before_references = found.size();
    std::erase_if(found, [&](Draft& d) {
      if (d.reference.empty()) return false;
      for (std::size_t k = people.size(); k-- > 0;) {
        if (people[k].name != d.reference) continue;
        if (!d.id.empty()) people[k].id = d.id;
        if (!d.phone.empty()) people[k].phone = d.phone;
        for (auto& r : d.rewritten) people[k].rewritten.push_back(std::move(r));
        people[k].last_line = std::max(people[k].last_line, l.number);
        return true;
      }
      if (d.name.empty()) d.name = d.reference;
      return false;
    });
    if (found.empty() && before_references > 0) {
      drop_pending();
      continue;
    }
    // "手机号都填我的：…": one phone for everyone above who has none.
    if (lt.for_all && found.size() == 1 && found[0].name.empty() && found[0].id.empty() && !found[0].phone.empty()) {
      bool given = false;
      for (std::size_t k = block_start; k < people.size(); ++k) {
        if (!people[k].phone.empty()) continue;
        people[k].phone = found[0].phone;
        people[k].last_line = std::max(people[k].last_line, l.number);
        given = true;
      }
      if (given) {
        drop_pending();
        continue;
      }
    }

    if (lt.header && found.empty()) {
      drop_pending();
      pass(PassReason::header);
      continue;
    }
    if (found.empty()) {
      drop_pending();
      const bool lost = std::any_of(lt.tokens.begin(), lt.tokens.end(), [](const Token& t) {
        return t.kind == Token::number && t.number_kind == NumberKind::id_lost;
      });
      if (lt.total) pass(PassReason::total);
      else if (lost) pass(PassReason::id_lost);
      else {
        // A name alone may wait for its numbers on the next line.
        const std::vector<Token>& ts = lt.tokens;
        const auto names = std::count_if(ts.begin(), ts.end(), [](const Token& t) { return t.kind == Token::name; });
        if (names == 1 && !lt.time && !lt.ends_with_colon) {
          Draft d;
          for (const Token& t : ts)
            if (t.kind == Token::name) d.name = t.text;
          d.first_line = d.last_line = l.number;
          pending_name = d;
          pending_line = PassedLine{l.number, encode(l.text), PassReason::nothing};
        } else {
          pass(PassReason::nothing);
        }
      }
      continue;
    }
    // A labelled name line ("姓名：张三") begins a person the next lines fill.
    bool first = true;
    for (Draft& d : found) {
      if (first && open != none && fills_only_empty_fields(people[open], d)) {
        merge(people[open], std::move(d), l.number);
        if (people[open].same_phone && people[open].phone.empty() && open > 0) people[open].phone = people[open - 1].phone;
        drop_pending();
        first = false;
        continue;
      }
      if (first && pending_name && d.name.empty()) {
        Draft named = *pending_name;
        merge(named, std::move(d), l.number);
        pending_name.reset();
        pending_line.reset();
        add(std::move(named));
        first = false;
        continue;
      }
      if (first) drop_pending();
      first = false;
      add(std::move(d));
    }
  }
  drop_pending();
  if (carried_line) out.passed.push_back(*carried_line);
  std::sort(out.passed.begin(), out.passed.end(), [](const PassedLine& a, const PassedLine& b) { return a.line < b.line; });
  for (const Draft& d : people) out.people.push_back(finish(d));
  return out;
}

// --- Tables ---

struct Row {
  std::vector<Str> cells;
  int first_line = 0, last_line = 0;
  Str text;  // the row as written, its lines joined
};

// Cells parted by the delimiter; a cell that starts with a quote runs to
// the quote that closes it, doubled quotes inside, line breaks inside
// included. A quote that never closes is taken as written.
std::vector<Row> rows_of(View text, char32_t delimiter) {
  std::vector<Row> rows;
  std::size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    Row row;
    row.first_line = line;
    const std::size_t row_begin = i;
    Str cell;
    bool end_of_row = false;
    while (!end_of_row) {
      if (i < text.size() && text[i] == U'"') {
        // Find the closing quote before deciding this is a quoted cell.
        std::size_t j = i + 1;
        Str quoted;
        int breaks = 0;
        bool closed = false;
        while (j < text.size()) {
          if (text[j] == U'"') {
            if (j + 1 < text.size() && text[j + 1] == U'"') {
              quoted.push_back(U'"');
              j += 2;
              continue;
            }
            closed = true;
            break;
          }
          if (text[j] == U'\n' || (text[j] == U'\r' && (j + 1 >= text.size() || text[j + 1] != U'\n'))) ++breaks;
          quoted.push_back(text[j]);
          ++j;
        }
        const std::size_t after = j + 1;
        const bool ends_cell = closed && (after >= text.size() || text[after] == delimiter || text[after] == U'\r' ||
                                          text[after] == U'\n');
        if (ends_cell) {
          cell = std::move(quoted);
          line += breaks;
          i = after;
        }
      }
      while (i < text.size() && text[i] != delimiter && text[i] != U'\r' && text[i] != U'\n') cell.push_back(text[i++]);
      row.cells.push_back(std::move(cell));
      cell.clear();
      if (i < text.size() && text[i] == delimiter) {
        ++i;
        continue;
      }
      end_of_row = true;
    }
    row.last_line = line;
    row.text = Str(text.substr(row_begin, i - row_begin));
    if (i < text.size()) {
      i += text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n' ? 2 : 1;
      ++line;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool blank_row(const Row& r) {
  return std::all_of(r.cells.begin(), r.cells.end(), [](const Str& c) { return blank_line(c); });
}

// A number cell: the number it holds, as a form takes it.
struct CellNumber {
  NumberKind kind = NumberKind::other;
  Str filled;
  Str written;
};

CellNumber number_of_cell(View raw, Field field) {
  Str cell = trim(clean_line(raw));
  if (!cell.empty() && (cell.front() == U'\'' || cell.front() == U'`' || cell.front() == U'‘')) cell.erase(0, 1);
  cell = trim(cell);
  if (cell.empty()) return {};
  const std::vector<Number> numbers = find_numbers(cell);
  const NumberKind wanted = field == Field::id ? NumberKind::id : NumberKind::phone;
  for (const Number& n : numbers)
    if (n.kind == wanted) return {n.kind, n.filled, Str(View(cell).substr(n.begin, n.end - n.begin))};
  for (const Number& n : numbers)
    if (n.kind == NumberKind::id_lost && field == Field::id) return {n.kind, {}, cell};
  // A mistyped number is kept as read, in the form a form takes, and the
  // number checks mark it; a cell with only words ("无", "待补") is no number.
  const Str digits = plain_digits(cell);
  if (std::count_if(digits.begin(), digits.end(), [](char32_t c) { return in(c, U'0', U'9'); }) >= 5 &&
      std::all_of(cell.begin(), cell.end(), [](char32_t c) {
        return is_digit(c) || is_x(c) || is_blank(c) || View(U"-.－—–‐．+＋()（）").find(c) != View::npos;
      })) {
    return {NumberKind::other, for_field(digits, field == Field::id), cell};
  }
  return {};
}

struct Columns {
  int name = -1, id = -1, phone = -1;
};

// Without a header, a column is what most of its cells are.
Columns columns_by_content(const std::vector<Row>& rows, std::size_t first, const std::vector<bool>& excluded) {
  std::size_t width = 0;
  for (std::size_t r = first; r < rows.size(); ++r) width = std::max(width, rows[r].cells.size());
  std::vector<int> ids(width), phones(width), names(width), filled(width);
  for (std::size_t r = first; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].cells.size(); ++c) {
      const Str cell = trim(clean_line(rows[r].cells[c]));
      if (cell.empty()) continue;
      ++filled[c];
      const CellNumber id = number_of_cell(cell, Field::id);
      if (id.kind == NumberKind::id || id.kind == NumberKind::id_lost) ++ids[c];
      if (number_of_cell(cell, Field::phone).kind == NumberKind::phone) ++phones[c];
      if (name_like(trim_punctuation(without_label_prefix(without_numbering(without_noise(cell)))))) ++names[c];
    }
  }
  Columns out;
  const auto best = [&](const std::vector<int>& score, std::initializer_list<int> taken) {
    int at = -1;
    for (std::size_t c = 0; c < width; ++c) {
      if (c < excluded.size() && excluded[c]) continue;
      if (std::find(taken.begin(), taken.end(), static_cast<int>(c)) != taken.end()) continue;
      if (score[c] > 0 && (at < 0 || score[c] > score[static_cast<std::size_t>(at)])) at = static_cast<int>(c);
    }
    return at;
  };
  out.id = best(ids, {});
  out.phone = best(phones, {out.id});
  out.name = best(names, {out.id, out.phone});
  return out;
}

struct Header {
  std::size_t row = 0;
  Columns columns;
  std::vector<bool> other;  // columns named as no field of ours
};

// A row of column headers: a field word at least, mostly words of headers,
// no number. `numbers` tells whether the row holds an ID or a phone.
std::optional<Header> header_of_row(const Row& row, std::size_t index, bool& numbers) {
  int fields = 0, known = 0, filled = 0;
  numbers = false;
  Header h;
  h.row = index;
  h.other.assign(row.cells.size(), false);
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    const Str cell = trim(clean_line(row.cells[c]));
    if (cell.empty()) continue;
    ++filled;
    if (has_digit(cell))
      for (const Number& n : find_numbers(cell)) numbers = numbers || n.kind != NumberKind::other;
    const Field f = field_of_word(cell);
    int* column = f == Field::name ? &h.columns.name : f == Field::id ? &h.columns.id : f == Field::phone ? &h.columns.phone : nullptr;
    if (column != nullptr) {
      ++fields;
      ++known;
      if (*column < 0) *column = static_cast<int>(c);
      else h.other[c] = true;  // a second phone column: ignored
    } else {
      if (is_other_column_word(trim_punctuation(cell))) ++known;
      h.other[c] = true;
    }
  }
  if (!numbers && fields >= 1 && known * 2 >= filled && (fields >= 2 || filled <= 3)) return h;
  return std::nullopt;
}

std::optional<Header> find_header(const std::vector<Row>& rows) {
  for (std::size_t r = 0; r < rows.size() && r < 20; ++r) {
    bool numbers = false;
    if (std::optional<Header> h = header_of_row(rows[r], r, numbers)) return h;
    // A row with a number is data: no header comes after it.
    if (numbers) return std::nullopt;
  }
  return std::nullopt;
}

PeopleReading read_table(const std::vector<Row>& rows) {
  PeopleReading out;
  const std::optional<Header> header = find_header(rows);
  std::size_t first = 0;
  Columns cols;
  if (header) {
    first = header->row + 1;
    cols = header->columns;
    if (cols.name < 0) {  // no name column named: the one whose cells are names
      std::vector<bool> excluded = header->other;
      for (std::size_t c = 0; c < excluded.size(); ++c) {
        const Str cell = trim(clean_line(rows[header->row].cells[c]));
        excluded[c] = (!cell.empty() && is_other_column_word(trim_punctuation(cell))) ||
                      static_cast<int>(c) == cols.id || static_cast<int>(c) == cols.phone;
      }
      cols.name = columns_by_content(rows, first, excluded).name;
    }
    for (std::size_t r = 0; r < header->row; ++r)
      out.passed.push_back({rows[r].first_line, encode(rows[r].text), blank_row(rows[r]) ? PassReason::blank : PassReason::title});
    out.passed.push_back({rows[header->row].first_line, encode(rows[header->row].text), PassReason::header});
  } else {
    cols = columns_by_content(rows, 0, {});
  }
  const auto cell = [](const Row& r, int c) -> View {
    return c >= 0 && static_cast<std::size_t>(c) < r.cells.size() ? View(r.cells[static_cast<std::size_t>(c)]) : View();
  };
  std::vector<std::pair<Draft, std::size_t>> found;  // and the row index
  std::vector<std::pair<std::size_t, PassReason>> passed_rows;
  for (std::size_t r = first; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (blank_row(row)) {
      passed_rows.push_back({r, PassReason::blank});
      continue;
    }
    // A line without a cell border among a table's rows (pasted from a
    // message beside them) is read as a message's line.
    if (row.cells.size() == 1 && row.first_line == row.last_line) {
      const LineTokens tokens = tokens_of_line(row.cells[0]);
      std::vector<Draft> chat = people_of_line(tokens, row.first_line);
      std::erase_if(chat, [](const Draft& d) { return !d.has_number(); });
      if (chat.empty()) {
        const bool lost = std::any_of(tokens.tokens.begin(), tokens.tokens.end(), [](const Token& t) {
          return t.kind == Token::number && t.number_kind == NumberKind::id_lost;
        });
        const bool total = starts_total(trim(clean_line(row.cells[0])));
        passed_rows.push_back({r, total ? PassReason::total : lost ? PassReason::id_lost : PassReason::nothing});
      }
      for (Draft& d : chat) found.push_back({std::move(d), r});
      continue;
    }
    bool total = false;
    for (const Str& c : row.cells) total = total || starts_total(trim(clean_line(c)));
    if (total) {
      passed_rows.push_back({r, PassReason::total});
      continue;
    }
    bool numbers = false;
    if (header && header_of_row(row, r, numbers)) {
      passed_rows.push_back({r, PassReason::header});
      continue;
    }
    Draft d;
    d.first_line = row.first_line;
    d.last_line = row.last_line;
    d.name = name_of_cell(cell(row, cols.name));
    const CellNumber id = number_of_cell(cell(row, cols.id), Field::id);
    if (id.kind == NumberKind::id_lost) d.id_lost = true;
    else if (!id.filled.empty()) {
      d.id = id.filled;
      note_rewrite(d, id.written, id.filled);
    }
    const CellNumber phone = number_of_cell(cell(row, cols.phone), Field::phone);
    if (!phone.filled.empty()) {
      d.phone = phone.filled;
      note_rewrite(d, phone.written, phone.filled);
    }
    if (d.name.empty() && d.id.empty() && d.phone.empty()) {
      bool lost = d.id_lost;
      for (const Str& c : row.cells) lost = lost || number_of_cell(c, Field::id).kind == NumberKind::id_lost;
      passed_rows.push_back({r, lost ? PassReason::id_lost : PassReason::nothing});
      continue;
    }
    found.push_back({std::move(d), r});
  }
  // Without a header, rows of text only before the first person are titles.
  if (!header && !found.empty()) {
    const std::size_t first_person = std::find_if(found.begin(), found.end(), [](const auto& f) { return f.first.has_number(); }) == found.end()
                                         ? rows.size()
                                         : std::find_if(found.begin(), found.end(), [](const auto& f) { return f.first.has_number(); })->second;
    const bool any_number = first_person < rows.size();
    if (any_number) {
      std::erase_if(found, [&](const auto& f) {
        if (f.second < first_person && !f.first.has_number()) {
          passed_rows.push_back({f.second, rows[f.second].cells.size() > 1 ? PassReason::title : PassReason::nothing});
          return true;
        }
        return false;
      });
    }
  }
  for (const auto& [r, reason] : passed_rows) out.passed.push_back({rows[r].first_line, encode(rows[r].text), reason});
  std::sort(out.passed.begin(), out.passed.end(), [](const PassedLine& a, const PassedLine& b) { return a.line < b.line; });
  for (const auto& [d, r] : found) out.people.push_back(finish(d));
  return out;
}

// Which delimiter makes the text a table: tabs from a spreadsheet, or a
// CSV's commas or semicolons on most lines, the same count on each.
std::optional<char32_t> table_delimiter(View text) {
  const std::vector<Line> lines = lines_of(text);
  std::size_t filled = 0, tabs = 0;
  for (const Line& l : lines) {
    if (blank_line(l.text)) continue;
    ++filled;
    if (l.text.find(U'\t') != View::npos) ++tabs;
  }
  if (filled == 0) return std::nullopt;
  if (tabs > 0 && tabs * 2 >= filled) return U'\t';
  for (char32_t d : {U',', U';'}) {
    const std::vector<Row> rows = rows_of(text, d);
    std::vector<std::size_t> counts;
    for (const Row& r : rows)
      if (!blank_row(r)) counts.push_back(r.cells.size());
    if (counts.size() < 2 && !(counts.size() == 1 && counts[0] >= 3)) continue;
    std::size_t most = 0, most_count = 0;
    for (std::size_t c : counts) {
      const std::size_t n = static_cast<std::size_t>(std::count(counts.begin(), counts.end(), c));
      if (n > most_count || (n == most_count && c > most)) most = c, most_count = n;
    }
    if (most >= 2 && most_count * 10 >= counts.size() * 7) return d;
  }
  return std::nullopt;
}

}  // namespace

Text pass_reason_text(PassReason reason) {
  switch (reason) {
    case PassReason::blank: return utf8_to_text("空行");
    case PassReason::header: return utf8_to_text("表头");
    case PassReason::title: return utf8_to_text("标题");
    case PassReason::total: return utf8_to_text("合计");
    case PassReason::nothing: return utf8_to_text("没有姓名或号码");
    case PassReason::id_lost: return utf8_to_text("身份证号已被表格程序改成数字");
  }
  return {};
}

// What an undecodable byte became (or, under a code page that lacks it, a
// zero-width or no-break space): between letters it hides inside a name,
// anywhere else it parts what is around it.
Str undecodable_placed(Str s) {
  Str out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 0xFFFD) {
      out.push_back(s[i]);
      continue;
    }
    const bool inside_name = !out.empty() && is_letter(out.back()) && i + 1 < s.size() && is_letter(s[i + 1]);
    if (!inside_name) out.push_back(U' ');
  }
  return out;
}

PeopleReading read_people(const Text& text) {
  Str s = undecodable_placed(decode(text));
  // The mark a UTF-8 or UTF-16 file or clipboard may start with.
  if (!s.empty() && s.front() == 0xFEFF) s.erase(0, 1);
  if (const std::optional<char32_t> d = table_delimiter(s)) {
    // A last line break ends the last row; it opens none.
    View v(s);
    return read_table(rows_of(v, *d));
  }
  // Text read off a photo breaks numbers at its line ends: a line ending in
  // digits and the next beginning with digits are one line when the two
  // runs make an ID with a right check digit or a phone, and neither is one.
  std::vector<Line> lines = lines_of(s);
  std::deque<Str> joined_texts;  // the joined lines' text, which stays put
  std::vector<Line> logical;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line l = lines[i];
    l.last = l.number;
    if (i + 1 < lines.size()) {
      const View a = l.text, b = lines[i + 1].text;
      std::size_t tail = a.size();
      while (tail > 0 && is_digit(a[tail - 1])) --tail;
      std::size_t head = 0;
      while (head < b.size() && (is_digit(b[head]) || (head > 0 && is_x(b[head])))) ++head;
      const Str left = plain_digits(a.substr(tail)), right = plain_digits(b.substr(0, head));
      const auto right_shape = [](const Str& d) {
        const auto sh = shape(d);
        return sh && ((sh->first == NumberKind::id && d.size() == 18 && id_check_digit_right(d)) ||
                      sh->first == NumberKind::phone);
      };
      if (left.size() >= 3 && !right.empty() && !right_shape(left) && !shape(right) && right_shape(left + right)) {
        joined_texts.push_back(Str(a) + Str(b));
        l.text = joined_texts.back();
        l.last = lines[i + 1].number;
        ++i;
      }
    }
    logical.push_back(l);
  }
  return read_chat(logical);
}

bool looks_like_people(const Text& pasted) {
  const Str s = undecodable_placed(decode(pasted));
  std::vector<View> filled;
  for (const Line& l : lines_of(s))
    if (!blank_line(l.text)) filled.push_back(l.text);
  if (filled.size() >= 2) return true;
  if (filled.empty()) return false;
  const Str line = trim(filled.front());
  if (line.find(U'\t') != Str::npos) return true;
  const LineTokens t = tokens_of_line(line);
  int numbers = 0, names = 0;
  for (const Token& k : t.tokens) {
    if (k.kind == Token::number && k.number_kind != NumberKind::other) ++numbers;
    if (k.kind == Token::name) ++names;
  }
  return numbers >= 1 && numbers + names >= 2;
}
