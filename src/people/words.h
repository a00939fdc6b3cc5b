// What words around people mean: labels and column headers, relations,
// honorifics, chat words, totals, surnames. The words themselves are data, in
// word_table.cpp; these are the questions the reader asks of them.
#pragma once

#include "people/chars.h"

namespace reader {

// A header's or a label's field. A mobile, a generic phone and a landline
// are told apart: a landline column is never the phone column beside a
// mobile one.
enum class Field { none, name, id, phone, landline };

Field field_of_word(View word);
// 2 for a mobile's word (手机, Mobile), 1 for a phone of either kind
// (电话, Tel), 0 otherwise.
int phone_word_rank(View word);

bool is_other_column_word(View w);
bool is_relation_word(View w);
bool is_gender_word(View w);
bool is_honorific(View w);
bool is_chat_word(View w);
bool starts_total(View w);
// "例：", "例如：", "示例：", "格式：": the line is a template's example.
bool starts_example(View line);
bool is_single_surname(char32_t c);
bool is_compound_surname(View two);
// Label words that may be glued before a name ("姓名张三") or after it
// ("马小军身份证号"), longest first.
const std::vector<Str>& name_label_words();
const std::vector<Str>& number_label_words();
// Count words after a number: 2枚, 20元, 45岁.
bool is_count_unit(char32_t c);
bool is_chinese_numeral(char32_t c);

}  // namespace reader
