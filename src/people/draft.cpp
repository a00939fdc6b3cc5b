/*
 * Turns a draft's code-point strings into a Person's Text fields and keeps its rewrites.
 */
#include "people/draft.h"

namespace reader {

Person finish(const Draft& d, bool with_name) {
  Person p;
  if (with_name) p.name = encode(d.name);
  p.id = encode(d.id);
  p.phone = encode(d.phone);
  p.first_line = d.first_line;
  p.last_line = d.last_line;
  // An id counts as lost only while the draft holds none.
  p.id_lost = d.id_lost && d.id.empty();
  p.unfilled = d.unfilled;
  for (const auto& [written, filled] : d.rewritten) p.rewritten.push_back({encode(written), encode(filled)});
  return p;
}

void note_rewrite(Draft& d, View written, View filled) {
  const Str w = trim(written);
  if (w != filled) d.rewritten.push_back({w, Str(filled)});
}

}  // namespace reader
