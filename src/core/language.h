#pragma once
// Interface texts: the eight language tables and the text-code resolver `languageSet`.
//
// Tables: data/lang/<code>.tsv (en, el, de, fr, es, it, pt, ru), one row per item
// "group|item<TAB>text", loaded once per language into arrays; a lookup is an index.
// The object "Game" of every scene carries one component of each table class
// (see src/scenes/game_object.cpp).
//
// Text code: parts joined by "※"; a part with "|" is a lookup "group|item", any other part
// is literal text. Text a user entered goes in through literal_part(): the resolver copies it
// unchanged, never splits it and never looks it up, and a label shows it as typed (no tags are
// read in it). languageSet resolves its `code` at creation, on SetText() and on the frame
// after globals::language changes.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object/object.h"
#include "engine/ui/text.h"

namespace vellmira {

// Sizes of the tables, the same in every language.
inline constexpr int kSectionCount = 15;
inline constexpr std::array<int, kSectionCount> kSectionSizes = {32, 27, 17, 24, 15, 9,  16, 35,
                                                                 23, 19, 13, 20, 39, 19, 51};
inline constexpr int kMainSize = 37;    // group 200
inline constexpr int kUnivSize = 65;    // group 201
inline constexpr int kAchievSize = 33;  // group 203
inline constexpr int kNewSize = 42;     // group 204
inline constexpr int kTextsPerLanguage = 536;

// The texts of one language, loaded from its file.
struct LanguageTexts {
  std::array<std::vector<std::string>, kSectionCount> sections;
  std::vector<std::string> main, univ, achiev, news;
  int loaded_rows = 0;  // rows of the file that landed in a table
};

// Table data of language index 1..8 (English .. Russian; 0 reads as 1), loaded on first use
// from data_root()/data/lang/<code>.tsv. Items missing from the file read "null".
// Returns nullptr for any other index.
const LanguageTexts* language_texts(int language);
// File code of language index 1..8 ("en", "el", ...); "" otherwise.
std::string_view language_file_code(int language);
// Drops the loaded tables (tests that swap the data folder).
void unload_language_texts();

// The table operations shared by the eight table classes.
class language_table : public engine::Component {
 public:
  explicit language_table(int language_index) : index_(language_index) {}
  int language_index() const { return index_; }

  std::string LoadTextSay(int num, int no) const;
  std::string LoadTextMain(int no) const;
  std::string LoadTextUniv(int no) const;
  std::string LoadTextAchiev(int no) const;
  std::string LoadTextNew(int no) const;

  // The same lookups without a copy; "null" for items outside a table.
  const std::string& say(int num, int no) const;
  const std::string& main_text(int no) const;
  const std::string& univ(int no) const;
  const std::string& achiev(int no) const;
  const std::string& news(int no) const;

 private:
  const LanguageTexts* texts() const;
  int index_;
  mutable const LanguageTexts* cache_ = nullptr;
};

class language_english : public language_table {
 public:
  language_english() : language_table(1) {}
};
class language_greek : public language_table {
 public:
  language_greek() : language_table(2) {}
};
class language_german : public language_table {
 public:
  language_german() : language_table(3) {}
};
class language_french : public language_table {
 public:
  language_french() : language_table(4) {}
};
class language_spanish : public language_table {
 public:
  language_spanish() : language_table(5) {}
};
class language_italian : public language_table {
 public:
  language_italian() : language_table(6) {}
};
class language_portuguese : public language_table {
 public:
  language_portuguese() : language_table(7) {}
};
class language_russian : public language_table {
 public:
  language_russian() : language_table(8) {}
};

// The table component that `language` (0..8) selects on the object "Game", or nullptr (no
// such object, no such component, or a language outside 0..8).
language_table* current_language_table();
language_table* language_table_for(int language, engine::Object* game);

// Convenience for screens that need one table text as a plain string: the lookup on the
// current language's table; "" when there is no table (language outside 0..8, no "Game").
std::string LoadTextMain(int no);
std::string LoadTextUniv(int no);
std::string LoadTextNew(int no);
std::string LoadTextAchiev(int no);
std::string LoadTextSay(int num, int no);

// Reads a field of a text code as a 32-bit signed decimal integer: white space around and a
// leading sign accepted; anything else (empty, letters, overflow) gives 0.
int parse_code_int(std::string_view s);

// The list mark: a part of a text code that joins two entries of a list announced by a colon
// ("…about: pride and ambition; duty and being alone."). The resolver drops the spaces and the
// full stop that end the entry before it and sets the language's list separator ("; ", French
// "\u00A0; ", Greek "· ") in their place. List entries are written in the tables as they stand
// inside a sentence: lower case, unless the language capitalises the word itself.
inline constexpr std::string_view kListJoin = "\x1F";

// A part of a text code that holds `text` itself, whatever it holds ("|", "※", digits, tags,
// nothing). It ends the part before it, so it can follow a lookup or a literal directly:
// "200|35" + literal_part(name) + ".". Never build "※" + name + "※" from user text.
std::string literal_part(std::string_view text);

// E-mail texts composed from labels and codes. The message is HTML: a label's own markup passes
// unchanged, the text of its literal parts (what users entered) is HTML-escaped (& < > " ').
std::string mail_message(std::string_view label_text);
std::string html_escape(std::string_view text);
// The subject is plain text: control characters (CR, LF, tab and the rest of C0 and C1, DEL)
// are removed, literal-part markers with them; everything else stays as it was typed.
std::string mail_subject(std::string_view text);

class languageSet : public engine::Behaviour {
 public:
  enum class enumPopupType : int { InterfaceText = 0, SceneText = 1, LegacyText = 2 };

  enumPopupType type = enumPopupType::InterfaceText;
  std::string code;
  engine::Handle<language_english> english;
  engine::Handle<language_greek> greek;
  engine::Handle<language_german> german;
  engine::Handle<language_french> french;
  engine::Handle<language_spanish> spanish;
  engine::Handle<language_italian> italian;
  engine::Handle<language_portuguese> portuguese;
  engine::Handle<language_russian> russian;
  int language = 0;
  std::string finalstring;

  // Resolves `code` in the current language and writes it to the label of kind `type`.
  void SetText();
  // Sets `code` and resolves it at once.
  void SetCode(std::string c) {
    code = std::move(c);
    SetText();
  }

  void awake() override;
  void update() override;

  // The resolution alone, for callers that want the text without a label; literal parts give
  // their bare text.
  static std::string Resolve(std::string_view code);

 private:
  std::string DecodeString(std::string_view substring);
  std::string AddString(int tgroup, int tnumber);
  void remember_table(language_table* t);
};

}  // namespace vellmira
