#include "records/profile.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "text/codepage.h"
#include "text/utf8.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Names compare with ASCII letters folded; text_upper leaves both bytes of a
// GBK character alone, so a trail byte that happens to be a letter is kept.
std::string fold(std::string_view name) { return text_upper(Text(name)); }

// One line of the contents: [begin, end) is its text without the line end,
// next is where the following line starts.
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
};

Line line_at(std::string_view contents, std::size_t pos) {
  const std::size_t end = contents.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) return {pos, contents.size(), contents.size()};
  const bool crlf = contents[end] == '\r' && end + 1 < contents.size() && contents[end + 1] == '\n';
  return {pos, end, end + (crlf ? 2 : 1)};
}

// UTF-8 to GBK piece by piece between zero bytes, which the conversion
// would otherwise take for the end of the text.
std::string utf8_file_to_text(std::string_view utf8) {
  std::string out;
  while (true) {
    const std::size_t zero = utf8.find('\0');
    out += utf8_to_text(utf8.substr(0, zero));
    if (zero == std::string_view::npos) return out;
    out += '\0';
    utf8.remove_prefix(zero + 1);
  }
}

// UTF-16 (little- or big-endian) to UTF-8; a surrogate without its partner
// becomes U+FFFD and an odd last byte is dropped.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  const int low_byte = big_endian ? 1 : 0;
  const auto unit = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i + low_byte]) |
                                 static_cast<unsigned char>(bytes[i + 1 - low_byte]) << 8);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  return out;
}

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF) and hold at least one non-ASCII character. GBK text
// of Chinese characters practically never is: its lead bytes would need the
// exact run of 0x80-0xBF trail bytes that UTF-8 asks for.
bool is_non_ascii_utf8(std::string_view b) {
  bool non_ascii = false;
  while (!b.empty()) {
    const std::size_t n = utf8_length(b);
    if (n == 0) return false;
    non_ascii = non_ascii || n > 1;
    b.remove_prefix(n);
  }
  return non_ascii;
}

enum class Kind { passed_over, section, key };

struct Parsed {
  Kind kind = Kind::passed_over;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // raw value of a key line
};

Parsed parse_line(std::string_view text) {
  const std::string_view body = trim(text);
  if (body.empty() || body.front() == ';') return {};
  if (body.front() == '[') {
    // Walk characters, not bytes: ']' is also a valid second byte of a GBK
    // character and must not end the name there.
    std::size_t i = 1;
    while (i < body.size() && body[i] != ']')
      i += static_cast<unsigned char>(body[i]) >= 0x80 ? 2 : 1;
    return {Kind::section, trim(body.substr(1, std::min(i, body.size()) - 1)), {}};
  }
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos) return {};
  return {Kind::key, trim(body.substr(0, eq)), body.substr(eq + 1)};
}

Text value_of(std::string_view raw, std::size_t buffer_size) {
  std::string_view v = trim(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  v = v.substr(0, v.find('\0'));  // Text cannot hold a zero byte; the read stops there
  const std::size_t room = buffer_size == 0 ? 0 : buffer_size - 1;
  return Text(v.substr(0, std::min(v.size(), room)));
}

// The file may end without a line end, or in a lone CR that the last line's
// reading drops; a CR LF after that CR would make it part of the value.
void end_last_line(std::string& out) {
  if (out.empty() || out.back() == '\n') return;
  out += out.back() == '\r' ? "\n" : "\r\n";
}

}  // namespace

std::vector<std::optional<Text>> profile_read_all(std::string_view contents,
                                                  const std::vector<ProfileQuery>& queries,
                                                  std::size_t buffer_size) {
  struct Wanted {
    bool seen = false;  // only the first section of a name counts
    std::vector<std::pair<std::string, std::size_t>> keys;  // folded key, query index
  };
  std::unordered_map<std::string, Wanted> wanted;
  for (std::size_t i = 0; i < queries.size(); ++i)
    wanted[fold(trim(queries[i].section))].keys.emplace_back(fold(trim(queries[i].key)), i);

  std::vector<std::optional<Text>> answers(queries.size());
  Wanted* current = nullptr;  // the section being read, when it is wanted
  for (std::size_t pos = 0; pos < contents.size();) {
    const Line line = line_at(contents, pos);
    pos = line.next;
    const Parsed p = parse_line(contents.substr(line.begin, line.end - line.begin));
    if (p.kind == Kind::section) {
      const auto it = wanted.find(fold(p.name));
      current = it != wanted.end() && !it->second.seen ? &it->second : nullptr;
      if (current != nullptr) current->seen = true;
    } else if (p.kind == Kind::key && current != nullptr) {
      const std::string key = fold(p.name);
      for (const auto& [wanted_key, index] : current->keys)
        if (wanted_key == key && !answers[index]) answers[index] = value_of(p.value, buffer_size);
    }
  }
  return answers;
}

std::string profile_file_text(std::string bytes) {
  const std::string_view b = bytes;
  if (b.starts_with("\xEF\xBB\xBF")) return utf8_file_to_text(b.substr(3));
  if (b.starts_with("\xFF\xFE")) return utf8_file_to_text(utf16_to_utf8(b.substr(2), false));
  if (b.starts_with("\xFE\xFF")) return utf8_file_to_text(utf16_to_utf8(b.substr(2), true));
  if (is_non_ascii_utf8(b)) return utf8_file_to_text(b);
  return bytes;
}

bool profile_has_any_section(std::string_view contents, const std::vector<Text>& sections) {
  std::vector<std::string> wanted;
  for (const Text& section : sections) wanted.push_back(fold(trim(section)));
  for (std::size_t pos = 0; pos < contents.size();) {
    const Line line = line_at(contents, pos);
    pos = line.next;
    const Parsed p = parse_line(contents.substr(line.begin, line.end - line.begin));
    if (p.kind == Kind::section && std::find(wanted.begin(), wanted.end(), fold(p.name)) != wanted.end())
      return true;
  }
  return false;
}

std::optional<Text> profile_read(std::string_view contents, const Text& section, const Text& key,
                                 std::size_t buffer_size) {
  return profile_read_all(contents, {{section, key}}, buffer_size).front();
}

Text profile_one_line(const Text& value) {
  Text out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

void profile_append_section(std::string& out, const Text& section) {
  out += '[';
  out += profile_one_line(section);
  out += "]\r\n";
}

void profile_append_key(std::string& out, const Text& key, const Text& value) {
  out += profile_one_line(key);
  out += '=';
  out += profile_one_line(value);
  out += "\r\n";
}

std::string profile_write(std::string_view contents, const Text& section, const Text& key,
                          const Text& value) {
  const std::string folded_section = fold(trim(section));
  const std::string folded_key = fold(trim(key));
  bool in_section = false;
  bool found_section = false;
  Line insert_after{};  // last non-blank line of the section, its header at least

  for (std::size_t pos = 0; pos < contents.size();) {
    const Line line = line_at(contents, pos);
    pos = line.next;
    const Parsed p = parse_line(contents.substr(line.begin, line.end - line.begin));
    if (p.kind == Kind::section) {
      if (in_section) break;
      if (fold(p.name) == folded_section) {
        in_section = found_section = true;
        insert_after = line;
      }
      continue;
    }
    if (!in_section) continue;
    if (p.kind == Kind::key && fold(p.name) == folded_key) {
      // The key keeps its spelling in the file; only its value changes.
      std::string out(contents.substr(0, line.begin));
      profile_append_key(out, Text(p.name), value);
      out += contents.substr(line.next);
      return out;
    }
    if (!trim(contents.substr(line.begin, line.end - line.begin)).empty()) insert_after = line;
  }

  std::string out;
  out.reserve(contents.size() + section.size() + key.size() + value.size() + 16);
  if (found_section) {
    out += contents.substr(0, insert_after.next);
    end_last_line(out);
    profile_append_key(out, key, value);
    out += contents.substr(insert_after.next);
    return out;
  }
  out += contents;
  end_last_line(out);
  profile_append_section(out, section);
  profile_append_key(out, key, value);
  return out;
}

std::string_view profile_section_text(std::string_view contents, const Text& section) {
  const std::string folded_section = fold(trim(section));
  std::size_t begin = std::string_view::npos;
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < contents.size();) {
    const Line line = line_at(contents, pos);
    pos = line.next;
    const std::string_view text = contents.substr(line.begin, line.end - line.begin);
    const Parsed p = parse_line(text);
    if (p.kind == Kind::section) {
      if (begin != std::string_view::npos) break;
      if (fold(p.name) == folded_section) begin = line.begin;
    }
    if (begin != std::string_view::npos && !trim(text).empty()) end = line.next;
  }
  if (begin == std::string_view::npos) return {};
  return contents.substr(begin, end - begin);
}
