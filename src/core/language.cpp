/*
 * Loads the interface texts from one TSV file per language and expands text codes into finished
 * strings for labels and mail. The files are read on first use into g_tables, and each
 * language_table component reaches its language's data through language_texts(). A code goes from
 * languageSet to resolve(), which cuts it into parts, sends lookups to append_lookup() and
 * ordinary text to append_literal(), and carries literal_part() text past both. globals::language
 * selects the table as well as the colon and list punctuation, so a label has to be resolved again
 * when it changes, which update() does.
 */
#include "src/core/language.h"

#include <fstream>
#include <memory>

#include "engine/log/log.h"
#include "engine/platform/paths.h"
#include "src/core/globals.h"

namespace vellmira {

namespace {

// The text of a missing item. The lookups return references, so it has to outlive each call.
const std::string kNull = "null";
const std::string kEmpty;
constexpr std::string_view kPartSeparator = "\u203B";  // ※
// Limits the separators that resolve() consumes, not the literal_part() runs: whatever follows the
// 101st separator is dropped.
constexpr int kMaxParts = 101;

// Indexed by language number. Slot 0 is empty because index 0 is turned into 1 before the array is
// read.
constexpr std::string_view kFileCodes[9] = {"", "en", "el", "de", "fr", "es", "it", "pt", "ru"};

std::unique_ptr<LanguageTexts> g_tables[9];
// Set on the first load attempt, so a file that cannot be read is not tried again until
// unload_language_texts() clears the mark.
bool g_tried[9] = {};

// Sections are stored from index 0, so group 3 is sections[2]. A group without a table gives
// nullptr, which load_file() takes as a row to skip.
std::vector<std::string>* table_of(LanguageTexts& t, int group) {
  if (group >= 1 && group <= kSectionCount) return &t.sections[group - 1];
  switch (group) {
    case 200: return &t.main;
    case 201: return &t.univ;
    case 203: return &t.achiev;
    case 204: return &t.news;
    default: return nullptr;
  }
}

std::unique_ptr<LanguageTexts> load_file(int language) {
  auto t = std::make_unique<LanguageTexts>();
  // Each table gets its full size before any row is read: the sizes bound the item check below,
  // and an item without a row keeps "null".
  for (int s = 0; s < kSectionCount; ++s) t->sections[s].assign(kSectionSizes[s], kNull);
  t->main.assign(kMainSize, kNull);
  t->univ.assign(kUnivSize, kNull);
  t->achiev.assign(kAchievSize, kNull);
  t->news.assign(kNewSize, kNull);

  auto path = engine::data_root() / "data" / "lang" / (std::string(kFileCodes[language]) + ".tsv");
  std::ifstream in(path, std::ios::binary);
  // An unreadable file still gives complete tables of "null" texts, so language_texts() has a
  // table to return for each valid index.
  if (!in) {
    engine::log("language: cannot read " + path.string());
    return t;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode keeps the CR of a CRLF line ending, which would otherwise become part of the
    // text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string_view key(line.data(), tab);
    size_t bar = key.find('|');
    if (bar == std::string_view::npos) continue;
    int group = parse_code_int(key.substr(0, bar));
    int item = parse_code_int(key.substr(bar + 1));
    auto* table = table_of(*t, group);
    // Rows for an unknown group or an item outside its table are skipped. A repeated row replaces
    // the earlier text and is counted again in loaded_rows.
    if (!table || item < 0 || item >= static_cast<int>(table->size())) continue;
    (*table)[item] = line.substr(tab + 1);
    ++t->loaded_rows;
  }
  return t;
}

const std::string& at(const std::vector<std::string>& v, int no) {
  // The cast folds both range checks into one: -1 becomes 4294967295, which is past the end, and
  // gives kNull.
  return static_cast<unsigned>(no) < v.size() ? v[static_cast<unsigned>(no)] : kNull;
}

}  // namespace

std::string_view language_file_code(int language) {
  if (language == 0) language = 1;
  return language >= 1 && language <= 8 ? kFileCodes[language] : std::string_view{};
}

const LanguageTexts* language_texts(int language) {
  if (language == 0) language = 1;
  if (language < 1 || language > 8) return nullptr;
  if (!g_tried[language]) {
    g_tried[language] = true;
    g_tables[language] = load_file(language);
  }
  return g_tables[language].get();
}

// Clears the marks together with the tables; with a mark left set, language_texts() would return
// nullptr instead of reading the file again.
void unload_language_texts() {
  for (int i = 0; i < 9; ++i) {
    g_tables[i].reset();
    g_tried[i] = false;
  }
}

int parse_code_int(std::string_view s) {
  size_t b = 0, e = s.size();
  auto ws = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (b < e && ws(s[b])) ++b;
  while (e > b && ws(s[e - 1])) --e;
  if (b == e) return 0;
  bool neg = false;
  if (s[b] == '+' || s[b] == '-') {
    neg = s[b] == '-';
    ++b;
  }
  if (b == e) return 0;
  long long v = 0;
  for (size_t i = b; i < e; ++i) {
    // One bad character rejects the whole field: "12a" gives 0, not 12.
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    // Tested after each digit, so `v` cannot overflow however long the input is. The limit is one
    // above the largest int to admit "-2147483648"; without the minus sign that number fails the
    // test after the loop and gives 0.
    if (v > 2147483648LL) return 0;
  }
  if (neg) v = -v;
  if (v > 2147483647LL) return 0;
  return static_cast<int>(v);
}

// ---------------------------------------------------------------- tables

const LanguageTexts* language_table::texts() const {
  if (!cache_) cache_ = language_texts(index_);
  return cache_;
}

const std::string& language_table::say(int num, int no) const {
  const LanguageTexts* t = texts();
  // The group is checked here because at() only guards the item; group 16 would index past the
  // section array.
  if (!t || num < 1 || num > kSectionCount) return kNull;
  return at(t->sections[num - 1], no);
}
const std::string& language_table::main_text(int no) const {
  const LanguageTexts* t = texts();
  return t ? at(t->main, no) : kNull;
}
const std::string& language_table::univ(int no) const {
  const LanguageTexts* t = texts();
  return t ? at(t->univ, no) : kNull;
}
const std::string& language_table::achiev(int no) const {
  const LanguageTexts* t = texts();
  return t ? at(t->achiev, no) : kNull;
}
const std::string& language_table::news(int no) const {
  const LanguageTexts* t = texts();
  return t ? at(t->news, no) : kNull;
}

std::string language_table::LoadTextSay(int num, int no) const { return say(num, no); }
std::string language_table::LoadTextMain(int no) const { return main_text(no); }
std::string language_table::LoadTextUniv(int no) const { return univ(no); }
std::string language_table::LoadTextAchiev(int no) const { return achiev(no); }
std::string language_table::LoadTextNew(int no) const { return news(no); }

language_table* language_table_for(int language, engine::Object* game) {
  if (!game) return nullptr;
  switch (language) {
    case 0:
    case 1: return game->get<language_english>();
    case 2: return game->get<language_greek>();
    case 3: return game->get<language_german>();
    case 4: return game->get<language_french>();
    case 5: return game->get<language_spanish>();
    case 6: return game->get<language_italian>();
    case 7: return game->get<language_portuguese>();
    case 8: return game->get<language_russian>();
    default: return nullptr;
  }
}

language_table* current_language_table() {
  if (globals::language < 0 || globals::language > 8) return nullptr;
  return language_table_for(globals::language, engine::find("Game"));
}

// These wrappers tell two failures apart: no table gives "", while a table that lacks the item
// gives "null".
std::string LoadTextMain(int no) {
  auto* t = current_language_table();
  return t ? t->LoadTextMain(no) : std::string();
}
std::string LoadTextUniv(int no) {
  auto* t = current_language_table();
  return t ? t->LoadTextUniv(no) : std::string();
}
std::string LoadTextNew(int no) {
  auto* t = current_language_table();
  return t ? t->LoadTextNew(no) : std::string();
}
std::string LoadTextAchiev(int no) {
  auto* t = current_language_table();
  return t ? t->LoadTextAchiev(no) : std::string();
}
std::string LoadTextSay(int num, int no) {
  auto* t = current_language_table();
  return t ? t->LoadTextSay(num, no) : std::string();
}

// ---------------------------------------------------------------- resolver

namespace {

// Appends the table text of one lookup part; `found` receives the table that was used.
void append_lookup(std::string& out, std::string_view part, language_table** found) {
  // The caller passes a part that holds a bar. A second bar ends the item field, so "200|5|x"
  // reads item 5 of group 200.
  size_t bar = part.find('|');
  std::string_view gfield = part.substr(0, bar);
  std::string_view rest = part.substr(bar + 1);
  size_t bar2 = rest.find('|');
  std::string_view ifield = bar2 == std::string_view::npos ? rest : rest.substr(0, bar2);
  int tgroup = parse_code_int(gfield);
  int tnumber = parse_code_int(ifield);

  if (globals::language < 0 || globals::language > 8) return;
  language_table* t = language_table_for(globals::language, engine::find("Game"));
  if (found) *found = t;
  if (!t) return;
  // say() answers "null" for groups outside 1..15, so "a|b", whose fields both parse as 0, shows
  // "null". An unknown group above 128 adds nothing.
  if (tgroup <= 128) {
    out += t->say(tgroup, tnumber);
    return;
  }
  switch (tgroup) {
    case 200: out += t->main_text(tnumber); break;
    case 201: out += t->univ(tnumber); break;
    case 203: out += t->achiev(tnumber); break;
    case 204: out += t->news(tnumber); break;
    default: break;
  }
}

// The join before a literal part that starts with ':' right after a looked-up text: French
// sets a no-break space before the colon (unless the text already ends in a space), the
// other languages nothing.
void join_colon(std::string& out, std::string_view literal) {
  constexpr std::string_view kNoBreakSpace = "\u00A0";
  // front() needs a non-empty literal, which decode() ensures by returning early on empty parts.
  if (globals::language != 4 || literal.front() != ':' || out.empty()) return;
  if (out.back() == ' ' || out.ends_with(kNoBreakSpace)) return;
  out += kNoBreakSpace;
}

// The list separator of `language` (0..8; any other value reads as English).
std::string_view list_separator(int language) {
  switch (language) {
    case 2: return "\u00B7 ";  // Greek ano teleia
    case 4: return "\u00A0; ";
    default: return "; ";
  }
}

// The list mark: the entry before it loses its closing full stop and the separator follows.
void join_list(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // Removes one full stop at most, so an entry that ends in three dots keeps two.
  if (!out.empty() && out.back() == '.') out.pop_back();
  out += list_separator(globals::language);
}

// A literal part: its text, with each list mark in it joining the list around it (the spaces
// next to a mark go with it).
void append_literal(std::string& out, std::string_view part) {
  // Each pass consumes the text through one mark and searches the remainder. In English, "a. ",
  // the mark and " b" give "a; b". When the mark comes first in the part, join_list() trims text
  // that earlier parts left in `out`, such as a lookup's closing full stop.
  for (size_t mark = part.find(kListJoin); mark != std::string_view::npos; mark = part.find(kListJoin)) {
    out += part.substr(0, mark);
    join_list(out);
    part.remove_prefix(mark + kListJoin.size());
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  }
  out += part;
}

// Resolves a whole code; calls `on_table` for each table used by a lookup. A literal part is
// copied as a plain run when `for_label`, as its bare text otherwise.
template <class F>
std::string resolve(std::string_view code, bool for_label, F&& on_table) {
  std::string out;
  bool after_lookup = false;
  // Handles one part between separators. An empty part leaves after_lookup as it was, so a colon
  // behind it still joins to the lookup before it.
  auto decode = [&](std::string_view part) {
    if (part.empty()) return;
    if (part.find('|') == std::string_view::npos) {
      if (after_lookup) join_colon(out, part);
      append_literal(out, part);
      after_lookup = false;
      return;
    }
    language_table* t = nullptr;
    append_lookup(out, part, &t);
    if (t) on_table(t);
    after_lookup = true;
  };
  int parts = 0;
  size_t pos = 0;
  size_t literal = code.find(engine::kPlainOpen);  // the next literal part; each searched once
  while (parts < kMaxParts) {
    const size_t next = code.find(kPartSeparator, pos);
    if (literal != std::string_view::npos && literal < pos)
      literal = code.find(engine::kPlainOpen, pos);
    // Testing the literal before the separator keeps a "※" inside entered text from splitting it.
    // For "200|35" + literal_part("Ann") + ".", this pass decodes the lookup and copies Ann, and
    // the next one adds the full stop. With no literal left, npos is never below `next`, so the
    // branch is skipped.
    if (literal < next) {  // a literal part ends the part before it
      decode(code.substr(pos, literal - pos));
      const size_t close = code.find(engine::kPlainClose, literal + 1);
      // A literal without its closing mark runs to the end of the code.
      const size_t end = close == std::string_view::npos ? code.size() : close;
      const std::string_view text = code.substr(literal + 1, end - literal - 1);
      if (for_label) out += engine::plain_run(text);
      else out += text;
      // Entered text is never joined to like the app's own texts.
      after_lookup = false;
      pos = close == std::string_view::npos ? code.size() : close + 1;
      continue;
    }
    if (next == std::string_view::npos) {
      decode(code.substr(pos));
      break;
    }
    decode(code.substr(pos, next - pos));
    ++parts;
    pos = next + kPartSeparator.size();
  }
  return out;
}

}  // namespace

std::string literal_part(std::string_view text) { return engine::plain_run(text); }

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A single pass keeps the added entities intact: "<" becomes "&lt;", and its "&" is not escaped
  // again.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string mail_message(std::string_view label_text) {
  return engine::map_plain_runs(label_text, html_escape);
}

std::string mail_subject(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because where char is signed the bytes of non-ASCII letters are negative and would
    // pass for control characters below 0x20.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) continue;
    // C1 controls U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto n = static_cast<unsigned char>(text[i + 1]);
      // Both bytes of a C1 control are dropped together. Other characters that start with C2 stay,
      // such as the no-break space C2 A0.
      if (n >= 0x80 && n <= 0x9F) {
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

std::string languageSet::Resolve(std::string_view code) {
  // A static call has no handles to update, so the tables used are ignored.
  return resolve(code, false, [](language_table*) {});
}

void languageSet::remember_table(language_table* t) {
  // The casts rely on each table class passing its own fixed index to the base constructor; a new
  // language needs a matching case here.
  switch (t->language_index()) {
    case 1: english.reset(static_cast<language_english*>(t)); break;
    case 2: greek.reset(static_cast<language_greek*>(t)); break;
    case 3: german.reset(static_cast<language_german*>(t)); break;
    case 4: french.reset(static_cast<language_french*>(t)); break;
    case 5: spanish.reset(static_cast<language_spanish*>(t)); break;
    case 6: italian.reset(static_cast<language_italian*>(t)); break;
    case 7: portuguese.reset(static_cast<language_portuguese*>(t)); break;
    case 8: russian.reset(static_cast<language_russian*>(t)); break;
    default: break;
  }
}

std::string languageSet::DecodeString(std::string_view substring) {
  // Appends to finalstring, where the result is to be read; the returned string is empty.
  finalstring += resolve(substring, true, [this](language_table* t) { remember_table(t); });
  return {};
}

std::string languageSet::AddString(int tgroup, int tnumber) {
  std::string out;
  std::string part = std::to_string(tgroup) + "|" + std::to_string(tnumber);
  append_lookup(out, part, nullptr);
  return out;
}

void languageSet::SetText() {
  finalstring.clear();
  // An empty code is logged, and the label below is still set, to an empty text.
  if (code.empty()) {
    engine::log("languageSet:empty string code");
  } else {
    finalstring = resolve(code, true, [this](language_table* t) { remember_table(t); });
  }
  const int kind = static_cast<int>(type);
  if (kind < 0 || kind > 2 || !object()) return;
  for (auto& c : object()->components()) {
    auto* label = dynamic_cast<engine::Text*>(c.get());
    // Only the first label of the matching kind is written; later ones on the same object keep
    // their text.
    if (label && static_cast<int>(label->kind) == kind) {
      label->set_text(finalstring);
      return;
    }
  }
}

void languageSet::awake() {
  // Recorded at creation so that the first update() does not resolve the same code a second time.
  language = globals::language;
  // A label built without a code is filled in by the screen that opens it (SetText after
  // setting `code`); resolving it here would only log an empty code that is not one.
  if (!code.empty()) SetText();
}

void languageSet::update() {
  if (language != globals::language) {
    SetText();
    language = globals::language;
  }
}

}  // namespace vellmira
