// The reader's words, as data: one row a kind of word, the words parted by
// blanks. Add a word here, not a branch in code.
#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "people/words.h"

namespace reader {

namespace {

enum class Kind {
  id_part,         // a header holding one of these names the ID column
  id_word,         // a header that is one of these (ASCII lower case, blanks and dots gone)
  mobile_part,
  mobile_word,
  landline_part,
  phone_part,
  phone_word,
  name_part,
  name_word,
  not_field_part,  // 证件类型, 有效期: no field of ours despite the words above
  other_column,    // headers of columns we do not fill
  relation,
  gender,
  honorific,
  chat,
  total_start,
  example_start,
  name_label,      // glued before a name
  number_label,    // glued after a name, its number to follow
  count_unit,
  compound_surname,
  single_surname,
};

struct Row {
  Kind kind;
  std::u32string_view words;
};

constexpr Row kTable[] = {
    {Kind::id_part, U"身份证 身份證 证件号 證件號 身份号 居住证 居住證"},
    {Kind::id_word, U"证件 身份 id idcard id号 idno idnumber idcardno idcardnumber 证件号码 身份证号"},
    {Kind::mobile_part, U"手机 手機 移动电话"},
    {Kind::mobile_word, U"mobile cell mobilephone cellphone mobileno mobilenumber"},
    {Kind::landline_part, U"座机 座機 固定电话 固话 家庭电话 办公电话 单位电话"},
    {Kind::phone_part, U"电话 電話 联系方式 联系号码"},
    {Kind::phone_word, U"号码 phone tel telephone phonenumber phoneno tel.no telno"},
    {Kind::name_part, U"姓名 名字"},
    {Kind::name_word,
     U"客户 联系人 预约人 申请人 持证人 名称 称呼 户名 本人姓名 客户名称 name fullname 姓名name"},
    {Kind::not_field_part, U"类型 有效期 地址 签发"},
    {Kind::other_column,
     U"序号 编号 序 No NO No. 性别 关系 与本人关系 备注 住址 地址 家庭住址 年龄 出生日期 生日 民族 是否已预约 "
     U"预约状态 状态 网点 预约网点 兑换网点 数量 预约数量 兑换数量 银行 职业 微信 微信号 邮箱 说明 日期 时间 "
     U"预约时间 兑换时间 金额 账号 卡号 银行卡号 籍贯 单位 工作单位 部门 城市 省份 区县 签名 是否本人 证件类型 "
     U"类别 品种 币种 预约银行 兑换银行 已预约 结果 批次 组别 分组 登记人 Branch Note Notes Remark Remarks "
     U"Gender Sex Age Address Bank Qty Quantity Amount Date No "
     // Papers and cards that are no ID of ours: their numbers fill no box.
     U"台胞证 回乡证 护照 通行证 港澳通行证 驾驶证 军官证 户口本 社保卡 医保卡 信用卡 银行卡 储蓄卡 借记卡"},
    {Kind::relation,
     U"本人 自己 我 妈 妈妈 老妈 我妈 母亲 爸 爸爸 老爸 我爸 父亲 爷爷 奶奶 外公 外婆 姥姥 姥爷 老公 老婆 我老公 "
     U"我老婆 丈夫 妻子 爱人 配偶 儿子 女儿 大儿子 小儿子 大女儿 小女儿 孩子 哥 哥哥 姐 姐姐 弟 弟弟 妹 妹妹 大哥 "
     U"二哥 大姐 二姐 表哥 表姐 表弟 表妹 堂哥 堂姐 堂弟 堂妹 岳父 岳母 公公 婆婆 叔叔 阿姨 舅舅 舅妈 姑姑 姑父 "
     U"姨 大姨 小姨 姨妈 伯伯 大伯 婶婶 侄子 侄女 外甥 外甥女 孙子 孙女 外孙 外孙女 儿媳 女婿 朋友 同事 同学 邻居 "
     U"家人 亲戚 父 母 子 媳妇 媳妇儿 儿媳妇 老伴 对象 女朋友 男朋友 孩子他爸 孩子他妈 孩他爸 孩他妈 我姨 大姑 "
     U"小姑 姑妈 姨父 姨夫 老丈人 丈母娘 闺女 老头 老太太 老爷子 公婆 爸妈 你 女 夫 妻 户主 领导 老师 师傅 "
     U"自己人 亲属 小舅子 我媳妇 我媳妇儿 我儿子 我女儿 我闺女 我爱人 我对象 小姨子 大舅子 我哥 我姐 我弟 我妹"},
    {Kind::gender, U"男 女 男性 女性 先生 女士 男士"},
    {Kind::honorific,
     U"先生 女士 小姐 阿姨 叔叔 老师 大爷 大妈 大娘 奶奶 爷爷 伯伯 阿婆 阿公 师傅 同志 老板 经理 大哥 大姐"},
    {Kind::chat,
     U"收到 好的 好 嗯 嗯嗯 OK ok Ok 谢谢 多谢 感谢 辛苦 辛苦了 明白 知道了 没问题 在吗 哈哈 哈哈哈 嗯呢 对 是的 "
     U"不是 好滴 行 可以 麻烦 拜托 加油 晚安 早 早上好 大家好 你好 您好 名单 如下 以下 附上 发一下 收 已收到 好嘞 "
     U"好哒 谢啦 谢了 抱拳 微笑 合计 总计 共计 小计 总数 人数 备注 姓名 身份证 手机 电话 号码 信息 资料 注意 提醒 "
     U"明天 今天 后天 上午 下午 晚上 中午 记得 预约 纪念币 抢 开抢 登录 提前 OK了 好了 应该是 应该 对了 更正 "
     U"更正一下 改一下 补充 另外 还有 以及 然后 报名 联系 接龙 例 例如 格式 示例 备用 备用号 备用号码 或 或者 还是"},
    {Kind::total_start, U"合计 总计 共计 小计 总数 总人数 人数合计 汇总"},
    {Kind::example_start, U"例 例如 示例 格式 举例 样例 例子"},
    {Kind::name_label, U"客户姓名 本人姓名 姓名 名字 联系人 预约人 申请人"},
    {Kind::number_label,
     U"身份证号码 身份证号 身份证 证件号码 证件号 居住证号码 居住证号 手机号码 手机号 手机 电话号码 电话 联系电话 联系方式"},
    {Kind::count_unit, U"枚 元 岁 人 个 张 套 块 位 户 次 份 件 天 年 月 日 号 楼 室 层 栋 单 幢 分 秒 点 时 斤 克"},
    {Kind::compound_surname,
     U"欧阳 司马 上官 诸葛 东方 皇甫 尉迟 公孙 慕容 长孙 宇文 司徒 夏侯 轩辕 令狐 端木 独孤 南宫 西门 呼延 澹台 "
     U"公冶 宗政 濮阳 太史 申屠 钟离 闻人 赫连 第五 万俟 司空 拓跋 百里 东郭 左丘 梁丘 公羊 仲孙 单于"},
    {Kind::single_surname,
     U"王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹 彭 曾 肖 田 董 袁 潘 "
     U"于 蒋 蔡 余 杜 叶 程 苏 魏 吕 丁 任 沈 姚 卢 姜 崔 钟 谭 陆 汪 范 金 石 廖 贾 夏 韦 付 方 白 邹 孟 熊 秦 邱 江 "
     U"尹 薛 闫 段 雷 侯 龙 史 陶 黎 贺 顾 毛 郝 龚 邵 万 钱 严 覃 武 戴 莫 孔 向 汤 常 温 康 施 文 牛 樊 葛 邢 安 齐 "
     U"易 乔 伍 庞 颜 倪 庄 聂 章 鲁 岳 翟 殷 詹 申 欧 耿 关 兰 焦 俞 左 柳 甘 祝 包 宁 尚 符 舒 阮 柯 纪 梅 童 凌 毕 "
     U"单 季 裴 霍 涂 成 苗 谷 盛 曲 翁 冉 骆 蓝 路 游 辛 靳 管 柴 蒙 鲍 华 喻 祁 蒲 房 滕 屈 饶 解 牟 艾 尤 阳 时 穆 "
     U"农 司 卓 古 吉 缪 简 车 项 连 芦 麦 褚 娄 窦 戚 岑 景 党 宫 费 卜 冷 晏 席 卫 米 柏 宗 瞿 桂 全 佟 应 臧 闵 "
     U"苟 邬 边 卞 姬 师 和 仇 栾 隋 商 刁 沙 荣 巫 寇 桑 郎 甄 丛 仲 虞 敖 巩 明 佘 池 查 麻 苑 迟 邝 官 封 谈 匡 鞠 "
     U"惠 荆 乐 冀 郁 胥 南 班 储 原 栗 燕 楚 鄢 劳 谌 奚 皮 粟 冼 蔺 楼 盘 满 闻 位 厉 伊 仝 区 郜 海 阚 花 权 强 帅 "
     U"屠 豆 朴 盖 练 廉 禹 井 祖 漆 巴 丰 支 卿 国 狄 平 计 索 宣 晋 相 初 门 云 容 敬 来 扈 晁 芮 都 普 阙 浦 戈 伏 "
     U"鹿 薄 邸 雍 辜 羊 阿 乌 母 裘 亓 修 邰 赫 杭 况 那 宿 鲜 印 逯 隆 茹 诸 战 慕 危 玉 银 亢 嵇 公 哈 湛 宾 戎 勾 "
     U"茅 利 於 呼 居 揭 干 但 尉 冶 斯 元 束 檀 衣 信 展 阴 昝 智 幸 奉 植 衡 富 尧 闭 由 岳 练 喻 符 上"},
};

// Looked up by view: no string is made for a lookup.
struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(View v) const { return std::hash<View>{}(v); }
};
using Set = std::unordered_set<Str, ViewHash, std::equal_to<>>;

std::array<Set, static_cast<std::size_t>(Kind::single_surname) + 1> build() {
  std::array<Set, static_cast<std::size_t>(Kind::single_surname) + 1> sets;
  for (const Row& row : kTable) {
    Set& set = sets[static_cast<std::size_t>(row.kind)];
    View rest = row.words;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find(U' '), rest.size());
      if (end > 0) set.insert(Str(rest.substr(0, end)));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  return sets;
}

const Set& words(Kind kind) {
  static const auto sets = build();
  return sets[static_cast<std::size_t>(kind)];
}

bool is(Kind kind, View w) { return words(kind).contains(w); }

bool has_part(Kind kind, View w) {
  for (const Str& part : words(kind))
    if (w.find(part) != View::npos) return true;
  return false;
}

std::vector<Str> longest_first(Kind kind) {
  std::vector<Str> out(words(kind).begin(), words(kind).end());
  std::sort(out.begin(), out.end(), [](const Str& a, const Str& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
  return out;
}

// A header or label as its words are compared: no blanks, stars, colons or
// dots, no "（必填）" after it, ASCII in lower case.
Str header_key(View raw) {
  Str w;
  for (char32_t c : raw)
    if (!is_blank(c) && c != U'*' && c != U'＊' && c != U':' && c != U'：' && c != U'\t' && c != U'.' && c != U'．')
      w.push_back(c);
  if (const std::size_t b = w.find_first_of(U"(（"); b != Str::npos && b > 0) w.resize(b);
  return lower_ascii(w);
}

}  // namespace

namespace {

// The ID words first, so that 身份证号码 is an ID and not a phone; then the
// phone words, so that 联系人电话 is a phone and not a name.
Field field_of_key(View w) {
  if (w.empty() || w.size() > 24) return Field::none;
  if (has_part(Kind::not_field_part, w)) return Field::none;
  if (has_part(Kind::id_part, w) || is(Kind::id_word, w)) return Field::id;
  if (has_part(Kind::landline_part, w)) return Field::landline;
  if (has_part(Kind::mobile_part, w) || is(Kind::mobile_word, w) || has_part(Kind::phone_part, w) ||
      is(Kind::phone_word, w))
    return Field::phone;
  if (has_part(Kind::name_part, w) || is(Kind::name_word, w)) return Field::name;
  return Field::none;
}

}  // namespace

Field field_of_word(View raw) {
  if (raw.size() > 40) return Field::none;
  // The same few words come on every line of a long paste: each is looked
  // at once per thread.
  thread_local std::unordered_map<Str, Field, ViewHash, std::equal_to<>> seen;
  if (const auto it = seen.find(raw); it != seen.end()) return it->second;
  if (seen.size() > 4096) seen.clear();
  const Field f = field_of_key(header_key(raw));
  seen.emplace(Str(raw), f);
  return f;
}

int phone_word_rank(View raw) {
  const Str w = header_key(raw);
  if (field_of_word(raw) != Field::phone) return 0;
  return has_part(Kind::mobile_part, w) || is(Kind::mobile_word, w) ? 2 : 1;
}

bool is_other_column_word(View w) { return is(Kind::other_column, w); }
bool is_relation_word(View w) { return is(Kind::relation, w); }
bool is_gender_word(View w) { return is(Kind::gender, w); }
bool is_honorific(View w) { return is(Kind::honorific, w); }
bool is_chat_word(View w) { return is(Kind::chat, w); }
bool is_single_surname(char32_t c) { return is(Kind::single_surname, View(&c, 1)); }
bool is_compound_surname(View two) { return is(Kind::compound_surname, two); }
bool is_count_unit(char32_t c) { return is(Kind::count_unit, View(&c, 1)); }

bool is_chinese_numeral(char32_t c) { return View(U"一二三四五六七八九十百零〇两壹贰叁肆伍陆柒捌玖拾").find(c) != View::npos; }

const std::vector<Str>& name_label_words() {
  static const std::vector<Str> w = longest_first(Kind::name_label);
  return w;
}

const std::vector<Str>& number_label_words() {
  static const std::vector<Str> w = longest_first(Kind::number_label);
  return w;
}

bool starts_total(View w) {
  for (const Str& t : words(Kind::total_start))
    if (w.starts_with(t)) return true;
  // "共6人", "一共8个".
  for (View t : {View(U"共"), View(U"一共")})
    if (w.size() > t.size() && w.starts_with(t) && (is_digit(w[t.size()]) || is_chinese_numeral(w[t.size()])))
      return true;
  const auto starts_ci = [&](View word) {  // as lower_ascii compares, with no string made
    if (w.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const char32_t c = w[i];
      const char32_t l = in(c, U'A', U'Z')   ? c - U'A' + U'a'
                         : in(c, U'Ａ', U'Ｚ') ? c - U'Ａ' + U'a'
                         : in(c, U'ａ', U'ｚ') ? c - U'ａ' + U'a'
                                               : c;
      if (l != word[i]) return false;
    }
    return true;
  };
  return starts_ci(U"total") || starts_ci(U"sum");
}

bool starts_example(View line) {
  const Str t = trim(line);
  for (const Str& e : words(Kind::example_start)) {
    if (!View(t).starts_with(e)) continue;
    const View rest = View(t).substr(e.size());
    if (!rest.empty() && (rest.front() == U':' || rest.front() == U'：')) return true;
  }
  return false;
}

}  // namespace reader
