// Reading and editing INI ("profile") text with the rules of the Windows
// profile-string functions, so that files move between this program and
// its Windows build in both directions with the same values:
//
// - A file that starts with a UTF-8, UTF-16LE or UTF-16BE byte-order mark is read in
//   that encoding, and so is one without a mark that is well-formed UTF-8
//   holding non-ASCII characters, as Notepad saves by default
//   (profile_file_text turns it into GBK text first).
// - Lines end in LF, CR LF or a lone CR. A line whose first non-blank byte is '['
//   opens a section; its name runs to the first ']' (or to the end of the
//   line when there is none). A line whose first non-blank byte is ';' is a
//   comment. Any other line with an '=' is a key line; the key is the part
//   before the first '=', the value the part after it. Other lines, and key
//   lines before the first section, belong to no section and are passed over.
// - Blanks (space and tab) around section names, key names and values do not
//   count. A value enclosed in a matching pair of double or of single quotes
//   comes back without them.
// - Section and key names match without regard to the case of ASCII letters;
//   bytes of two-byte GBK characters are compared as they are.
// - The first matching section counts, and the first matching key in it.
// - A read gives at most buffer size - 1 bytes of a value; a zero byte in the
//   file ends the value, as it would end the string in the caller's buffer.
//
// Written lines are "key=value" and "[section]" with CR LF ends, no byte-order
// mark. Everything here works on bytes in memory; files are record_file.cpp's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

// The buffer the record file is read with: 10240 bytes, one of them for the
// terminating zero.
inline constexpr std::size_t kProfileBufferSize = 10240;

// One key to read: section and key names as the caller spells them.
struct ProfileQuery {
  Text section;
  Text key;
};

// Reads all queries in one pass over the contents. Each answer is the value,
// or nothing when the section or the key is missing; a key present with an
// empty value gives the empty text. Memory use grows with the queries, not
// with the file, so any file can be read.
std::vector<std::optional<Text>> profile_read_all(std::string_view contents,
                                                  const std::vector<ProfileQuery>& queries,
                                                  std::size_t buffer_size = kProfileBufferSize);

// The contents of a file as text to read and edit: after a UTF-8 mark
// (EF BB BF), a UTF-16LE mark (FF FE) or a UTF-16BE mark (FE FF) the rest is
// converted to GBK text, as Notepad's files must be; so is a whole file
// without a mark that is well-formed UTF-8 with at least one non-ASCII
// character (real GBK text of Chinese characters is practically never that).
// Any other bytes are taken as they are. A zero byte stays a zero byte.
std::string profile_file_text(std::string bytes);

// Whether a section of one of these names opens anywhere in the contents.
bool profile_has_any_section(std::string_view contents, const std::vector<Text>& sections);

// A single look-up.
std::optional<Text> profile_read(std::string_view contents, const Text& section, const Text& key,
                                 std::size_t buffer_size = kProfileBufferSize);

// The contents after writing value under key in section: the value of the
// first matching key is replaced in place; a missing key is added after the
// last non-blank line of the first matching section; a missing section is
// added at the end of the file with no blank line before it. Every other line
// stays byte for byte.
std::string profile_write(std::string_view contents, const Text& section, const Text& key,
                          const Text& value);

// The lines of the first section of that name, byte for byte: from its
// header line to its last non-blank line, that line's end included (it may
// have none at the end of the file). Empty when there is no such section.
std::string_view profile_section_text(std::string_view contents, const Text& section);

// Building a new file from the start, in write order.
void profile_append_section(std::string& out, const Text& section);
void profile_append_key(std::string& out, const Text& key, const Text& value);

// A value as it is put on its line: every line break (CR LF, CR or LF) becomes
// one blank, so a value can never open a line of its own.
Text profile_one_line(const Text& value);
