// The profile reader and writer, and the reading of a file's encoding, on any
// file and any names: no crash; after a write the key reads back as the
// one-line value (as the reader gives values: blanks around it and one pair
// of enclosing quotes do not count), and every other key keeps the value it
// had.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "records/profile.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

Text as_read(const Text& written) {
  std::string_view v = trimmed(written);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return Text(v);
}

bool has_line_break(const Text& t) { return t.find_first_of("\r\n") != Text::npos; }

bool ends_on_character(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) i += static_cast<unsigned char>(t[i]) >= 0x80 ? 2 : 1;
  return i == t.size();
}

// Names a file can hold at all: a section's "]" or a key's "=" would end the
// name on its line, a key line that starts like a section or a comment is not
// a key line, and a line break cannot be part of a name.
bool section_can_be_written(const Text& s) {
  return !has_line_break(s) && s.find(']') == Text::npos && ends_on_character(trimmed(s));
}
bool key_can_be_written(const Text& k) {
  const std::string_view t = trimmed(k);
  return !has_line_break(k) && k.find('=') == Text::npos &&
         (t.empty() || (t.front() != '[' && t.front() != ';'));
}

bool same_name(const Text& a, const Text& b) {
  return text_upper(Text(trimmed(a))) == text_upper(Text(trimmed(b)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const int buffer = in.number() & 0xFF;
  const Text section = in.text();
  const Text key = in.text();
  const Text value = in.text();
  std::vector<ProfileQuery> others;
  for (int i = 0; i < 3; ++i) {
    Text s = in.text();
    Text k = in.text();
    others.push_back({std::move(s), std::move(k)});
  }
  const std::string_view contents = in.rest();  // zero bytes and all

  const std::size_t unlimited = contents.size() + value.size() + 2;
  (void)profile_read_all(profile_file_text(std::string(contents)), others, unlimited);
  (void)profile_read(contents, section, key, static_cast<std::size_t>(buffer));
  const auto before = profile_read_all(contents, others, unlimited);

  const std::string written = profile_write(contents, section, key, value);
  (void)profile_read_all(written, others, static_cast<std::size_t>(buffer));
  // A name the file cannot hold lands under another name, as it would with
  // the platform's own profile functions; there is nothing more to check.
  if (!section_can_be_written(section) || !key_can_be_written(key)) return 0;
  {
    const std::optional<Text> back = profile_read(written, section, key, unlimited);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == as_read(profile_one_line(value)));
  }
  const auto after = profile_read_all(written, others, unlimited);
  for (std::size_t i = 0; i < others.size(); ++i) {
    if (same_name(others[i].section, section) && same_name(others[i].key, key)) continue;
    FUZZ_CHECK(before[i] == after[i]);
  }
  return 0;
}
