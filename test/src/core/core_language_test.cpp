// Language tables and the text-code resolver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/paths.h"
#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "src/core/globals.h"
#include "src/core/language.h"
#include "src/scenes/game_object.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;
using vellmira::languageSet;

// A scene with "Game" and one label "Label" carrying a resolver (code set before boot).
std::string g_code;
// The lambda captures only the kind and reads g_code when the scene is built, so a test must set
// g_code before it calls boot; changing it later has no effect on a scene already built.
void register_probe(languageSet::enumPopupType kind = languageSet::enumPopupType::InterfaceText) {
  engine::register_scene("lang_probe", [kind](engine::Object& root) {
    vellmira::scenes::build_game_object(root);
    auto* o = root.add_child("Label");
    o->add<engine::Text>();
    auto* ls = o->add<languageSet>();
    ls->type = kind;
    ls->code = g_code;
    // Sleeper has a fixed code of its own and is switched off inside the builder, after its parts
    // are added, so its resolver has not run when a test first activates it.
    auto* off = root.add_child("Sleeper");
    off->add<engine::Text>();
    off->add<languageSet>()->code = "201|0";
    off->set_active(false);
  });
}

languageSet* probe(vmtest::Harness& h) { return h.get<languageSet>("Label"); }

// One row for the resolver: the code put into the label and the text it must give.
struct ResolveCase {
  std::string code;
  std::string expect;
};

TEST(CoreLanguage, ResolverCasesInEnglish) {
  std::string many, hundred_one;
  // Builds 150 parts of one x with 149 separators between them. The expected text has 101 x's, so
  // the row pins the limit on how many parts of a code are shown.
  for (int i = 0; i < 150; ++i) many += (i ? "\u203B" : "") + std::string("x");
  hundred_one.assign(101, 'x');
  // The separator cuts a code into parts, and a part with a bar is looked up as table and item,
  // while the others are copied. The last row splits into "201|25", ": ", "1 ", "201|56" and " 6",
  // which gives "Heart Line: 1 of 6". Text that is not a number reads as 0, so "200|abc" shows
  // item 0 of table 200 while "abc|5" asks for table 0 and gets "null". Unknown table numbers give
  // "null" up to 128 but an empty text from 129 on.
  const ResolveCase cases[] = {
      {"201|0", "Save and Exit?"},
      {"201|57", "Please give an answer..."},
      {"\u203B201|58\u203B: \u203B201|25\u203B", "Summary: Heart Line"},
      {"plain, 12 <b>text</b>", "plain, 12 <b>text</b>"},
      {"\u203B\u203B", ""},
      {"1|31", "ABOUT STRESS"},
      {"1|32", "null"},
      {"1|-1", "null"},
      {"16|0", "null"},
      {"0|0", "null"},
      {"-3|1", "null"},
      {"128|0", "null"},
      {"129|0", ""},
      {"150|2", ""},
      {"202|0", ""},
      {"205|1", ""},
      {"200|abc", "Do you want to quit the app?"},
      {"abc|5", "null"},
      {"201|56|99", "of"},
      {" 201 | 56 ", "of"},
      {"+201|+56", "of"},
      {"201|", "Save and Exit?"},
      {"|", "null"},
      {"2147483648|0", "null"},      // overflow reads 0
      {"204|99999999999", "Enter"},  // placeholder: replaced below with 204|0's text
      {"\u203BJo|hn\u203B", "null"},
      {"\u203BJohn\u203B", "John"},
      {many, hundred_one},
      {"200|35\u203B 2", "Player 2"},
      {"<sprite=4> \u203B200|8\u203B (50%)", "<sprite=4> Results (50%)"},
      {"201|25\u203B: \u203B1 \u203B201|56\u203B 6", "Heart Line: 1 of 6"},
  };
  g_code = "";
  vmtest::Harness h;
  register_probe();
  ASSERT_TRUE(h.boot({.scene = "lang_probe", .app = false}));
  globals::language = 1;
  auto* ls = probe(h);
  ASSERT_NE(ls, nullptr);
  // Taken from the loaded table, so the overflow row compares with whatever item 0 of table 204
  // holds; the "Enter" in that row is never compared.
  const std::string item0 = vellmira::language_texts(1)->news[0];
  for (const auto& c : cases) {
    ls->code = c.code;
    ls->SetText();
    // The row is recognised by its exact code, so a change to the code in the table has to be made
    // here as well.
    std::string expect = c.code == "204|99999999999" ? item0 : c.expect;
    EXPECT_EQ(ls->finalstring, expect) << c.code;
    EXPECT_EQ(h.get<engine::Text>("Label")->text(), expect) << c.code;
  }
  // The tables found are remembered in the language's field.
  EXPECT_TRUE(ls->english);
  // Only the table of the language in use is fetched; nothing here resolved a text in language 2.
  EXPECT_FALSE(ls->greek);
}

TEST(CoreLanguage, LiteralPartsAreNeverSplitOrLookedUp) {
  using vellmira::literal_part;
  // A wrapped text ends the part before it without needing a separator: "200|35" followed by the
  // literal "Jo|hn" and "." is looked up, copied and copied, giving "Player", "Jo|hn" and ".".
  // Unwrapped, the bar in the name would turn it into a lookup that reads "null".
  const ResolveCase cases[] = {
      {literal_part("Jo|hn"), "Jo|hn"},
      {literal_part("200|0"), "200|0"},
      {literal_part("ab\u203B200|5\u203B"), "ab\u203B200|5\u203B"},
      {literal_part("\u203B"), "\u203B"},
      {literal_part("|"), "|"},
      {literal_part(""), ""},
      {literal_part("<b>Bo</b>"), "<b>Bo</b>"},
      // Next to lookups and other literals, with or without separators.
      {"200|35" + literal_part("Jo|hn") + ".", "PlayerJo|hn."},
      {"200|35\u203B: " + literal_part("1|2") + "\u203B.\u203B201|56", "Player: 1|2.of"},
      {"\u203B" + literal_part("x") + "\u203B", "x"},
      {literal_part("a") + literal_part("|b"), "a|b"},
  };
  g_code = "";
  vmtest::Harness h;
  register_probe();
  ASSERT_TRUE(h.boot({.scene = "lang_probe", .app = false}));
  auto* ls = probe(h);
  ASSERT_NE(ls, nullptr);
  auto* label = h.get<engine::Text>("Label");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(languageSet::Resolve(c.code), c.expect);
    ls->code = c.code;
    ls->SetText();
    // Read through shown_text() because the resolver's finalstring can still carry the literal's
    // wrapping, as the last row of ColonJoinsFollowTheLanguage expects, while Resolve returns the
    // bare text.
    EXPECT_EQ(label->shown_text(), c.expect);
  }
  // A literal holding 200 separators does not use up the parts of the code.
  std::string many;
  // 200 separators are more than the 101 parts a code may show, so if those inside the literal
  // were counted, the "of" after it would be lost.
  for (int i = 0; i < 200; ++i) many += "\u203B";
  EXPECT_EQ(languageSet::Resolve(literal_part(many) + "\u203B201|56"), many + "of");
}

TEST(CoreLanguage, EmptyCodeLogsAndShowsNothing) {
  g_code = "201|0";
  vmtest::Harness h;
  register_probe();
  ASSERT_TRUE(h.boot({.scene = "lang_probe", .app = false}));
  // Takes away the lines logged during boot, so the later calls return only what SetText adds.
  h.log_lines();
  auto* ls = probe(h);
  // A code made only of separators also shows nothing, but it is not an empty code and must log
  // nothing.
  ls->code = "\u203B\u203B";
  ls->SetText();
  EXPECT_TRUE(h.log_lines().empty());
  ls->code = "";
  ls->SetText();
  EXPECT_EQ(h.get<engine::Text>("Label")->text(), "");
  auto lines = h.log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "languageSet:empty string code");
}

TEST(CoreLanguage, LanguageOutsideTheTablesShowsOnlyLiterals) {
  g_code = "201|0\u203B x \u203B1|0";
  vmtest::Harness h;
  register_probe();
  ASSERT_TRUE(h.boot({.scene = "lang_probe", .app = false}));
  // 9 is one past the last of the eight languages, and the last value is the smallest int, written
  // as a subtraction because its digits alone do not fit an int. Lookups vanish here instead of
  // reading "null", which leaves just the middle part, " x ".
  for (int lang : {9, -1, 100, -2147483647 - 1}) {
    globals::language = lang;
    auto* ls = probe(h);
    ls->SetText();
    EXPECT_EQ(ls->finalstring, " x ") << lang;
  }
  globals::language = 0;  // 0 reads as English
  probe(h)->SetText();
  EXPECT_EQ(probe(h)->finalstring, "Save and Exit? x Choose your Heart Line origin:");
}

// The joins of composed codes follow the language: French sets a no-break space before a
// colon that follows a looked-up text, and list entries take the language's separator; literal
// text and the other languages stay as written.
TEST(CoreLanguage, ColonJoinsFollowTheLanguage) {
  g_code = "";
  vmtest::Harness h;
  register_probe();
  ASSERT_TRUE(h.boot({.scene = "lang_probe", .app = false}));
  using vellmira::literal_part;
  // Spelled as an escape and kept apart from the texts, since in the source it would look just
  // like an ordinary space.
  const std::string nb = "\u00A0";
  const std::string L(vellmira::kListJoin);
  struct Case {
    int language;
    std::string code, expect;
  };
  // In the first English list row, "love and beauty." stands before the mark, so it loses its full
  // stop and is joined by "; ". The entry after it has no mark behind it, so it keeps its full
  // stop and the plain space that follows.
  const Case cases[] = {
      {4, "\u203B201|58\u203B: \u203B201|25\u203B", "R\u00E9sum\u00E9" + nb + ": Ligne de c\u0153ur"},
      {4, "\u203B200|35\u203B: Anna.", "Joueur" + nb + ": Anna."},
      {4, "\u203B201|25\u203B:<br>", "Ligne de c\u0153ur" + nb + ":<br>"},
      {4, "\u203B201|25\u203B \u203B: x", "Ligne de c\u0153ur : x"},  // a space is there already
      {4, "Anna: \u203B201|25\u203B", "Anna: Ligne de c\u0153ur"},    // no lookup before it
      {4, "\u203B201|25\u203B\u203B201|56\u203B", "Ligne de c\u0153ursur"},
      {1, "\u203B201|58\u203B: \u203B201|25\u203B", "Summary: Heart Line"},
      {3, "\u203B200|35\u203B: Anna.", "Spieler: Anna."},
      // Entries of a list are joined by the list mark in the language's way; the entry before
      // a mark loses its full stop, whatever spaces stand around the mark.
      {1, "\u203B13|18\u203B \u203B13|19\u203B" + L + "\u203B13|21\u203B \u203B201|57",
       "You are sensitive to these topics: love and beauty; other people's feelings. Please give an "
       "answer..."},
      {4, "\u203B13|18\u203B \u203B13|19\u203B " + L + " \u203B13|21\u203B",
       "Tu es sensible \u00E0 ces sujets" + nb + ": l\u2019amour et la beaut\u00E9" + nb +
           "; les sentiments des autres."},
      {3, "\u203B13|18\u203B \u203B13|19\u203B" + L + "\u203B13|21\u203B",
       "Bei diesen Themen bist du besonders empfindsam: Liebe und Sch\u00F6nheit; die Gef\u00FChle anderer "
       "Menschen."},
      {2, "\u203B13|19\u203B" + L + "\u203B13|22\u203B", "αγάπη και ομορφιά\u00B7 ευθύνη και μοναξιά."},
      {8, "\u203B13|19\u203B" + L + "\u203B13|22\u203B", "любовь и красота; ответственность и одиночество."},
      // A mark inside entered text is the user's own character, never a join.
      {1, "\u203B13|19\u203B" + literal_part("a." + L + "b"),
       "love and beauty." + literal_part("a." + L + "b")},
  };
  for (const Case& c : cases) {
    globals::language = c.language;
    // SetCode stores the code and resolves it at once, so no frame has to run before finalstring
    // is read.
    probe(h)->SetCode(c.code);
    EXPECT_EQ(probe(h)->finalstring, c.expect) << c.language << " " << c.code;
  }
}

TEST(CoreLanguage, KindChoosesTheLabelAndAnUnknownKindWritesNothing) {
  g_code = "201|0";
  vmtest::Harness h;
  // The cast makes a kind that names no label. The code is still resolved into finalstring, but no
  // label receives it.
  register_probe(static_cast<languageSet::enumPopupType>(3));
  ASSERT_TRUE(h.boot({.scene = "lang_probe", .app = false}));
  EXPECT_EQ(probe(h)->finalstring, "Save and Exit?");
  EXPECT_EQ(h.get<engine::Text>("Label")->text(), "");

  auto* o = h.find("Label");
  // The object now has two Text parts that differ in their kind. SetText picks its target by the
  // resolver's type at the time of the call, so the type is changed first.
  auto* scene_label = o->add<engine::Text>();
  scene_label->kind = engine::TextKind::scene_text;
  probe(h)->type = languageSet::enumPopupType::SceneText;
  probe(h)->SetText();
  EXPECT_EQ(scene_label->text(), "Save and Exit?");
  EXPECT_EQ(h.get<engine::Text>("Label")->text(), "");  // the interface label is untouched
}

// A data folder with two small language files, so a language change shows different text.
class FixtureData {
 public:
  // The process number in the folder name keeps test processes running side by side from sharing
  // files. Each stream is a temporary that closes at the end of its statement, so the files are
  // complete before a table is read from them.
  FixtureData() {
    dir_ = std::filesystem::temp_directory_path() / ("vm_core_lang_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "data" / "lang");
    std::ofstream(dir_ / "data" / "lang" / "en.tsv") << "201|0\tSave and Exit?\n200|10\tHello\n";
    // Only the first row is usable: the others lack a tab, name table 999, or name an item past
    // the end of table 201. The first ends in a carriage return, which must not reach the shown
    // text.
    std::ofstream(dir_ / "data" / "lang" / "el.tsv")
        << "201|0\t\xCE\x91\xCF\x80\xCE\xBF\xCE\xB8\xCE\xAE\xCE\xBA\xCE\xB5\xCF\x85\xCF\x83\xCE\xB7;\r\n"
        << "bad row without tab\n999|1\tignored\n201|77\tignored\n";
    engine::set_data_root(dir_);
    // Drops tables already read from the former folder; without this the lookups would go on using
    // them.
    vellmira::unload_language_texts();
  }
  // Goes back to the default folder and drops the small tables, or later tests in the same process
  // would read these few rows.
  ~FixtureData() {
    engine::set_data_root({});
    vellmira::unload_language_texts();
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_;
};

TEST(CoreLanguage, ReResolvesOnTheFrameAfterALanguageChangeAndCatchesUpWhenShown) {
  g_code = "201|0";
  vmtest::Harness h;
  // Built before boot, so the scene's first texts already come from the small files. Being
  // declared after the harness, it is also destroyed before it.
  FixtureData data;
  register_probe();
  ASSERT_TRUE(h.boot({.scene = "lang_probe", .app = false}));
  globals::language = 1;
  probe(h)->SetText();
  const std::string greek = "\xCE\x91\xCF\x80\xCE\xBF\xCE\xB8\xCE\xAE\xCE\xBA\xCE\xB5\xCF\x85\xCF\x83\xCE\xB7;";
  EXPECT_EQ(h.get<engine::Text>("Label")->text(), "Save and Exit?");

  globals::language = 2;
  EXPECT_EQ(h.get<engine::Text>("Label")->text(), "Save and Exit?");  // not before the frame
  h.frames(1);
  EXPECT_EQ(h.get<engine::Text>("Label")->text(), greek);
  // The resolver keeps the language it last rendered in.
  EXPECT_EQ(probe(h)->language, 2);
  EXPECT_TRUE(probe(h)->greek);

  // A code set at run time is what the change re-renders.
  probe(h)->code = "200|10";
  globals::language = 1;
  h.frames(1);
  EXPECT_EQ(h.get<engine::Text>("Label")->text(), "Hello");

  // An object that starts inactive resolves when first activated, and catches up later.
  auto* sleeper = h.find_any("Sleeper");
  sleeper->set_active(true);
  // No frame runs between activation and this check, so the text must be resolved during
  // set_active itself.
  EXPECT_EQ(sleeper->get<engine::Text>()->text(), "Save and Exit?");
  sleeper->set_active(false);
  globals::language = 2;
  // Frames pass while the object is hidden, and its text must stay in the old language; the change
  // is picked up on the first frame after it is shown again.
  h.frames(2);
  EXPECT_EQ(sleeper->get<engine::Text>()->text(), "Save and Exit?");
  sleeper->set_active(true);
  h.frames(1);
  EXPECT_EQ(sleeper->get<engine::Text>()->text(), greek);

  // Rows that do not fit the tables are skipped; a missing item reads "null".
  const auto* el = vellmira::language_texts(2);
  // One of the four rows in the file was accepted. Item 10 of the main table, which codes reach as
  // 200|10, has no row in this file.
  EXPECT_EQ(el->loaded_rows, 1);
  EXPECT_EQ(el->main[10], "null");
}

TEST(CoreLanguage, TableLookups) {
  vmtest::Harness h;
  vellmira::language_english en;
  vellmira::language_greek el;
  struct {
    // Most rows come in pairs around the end of a table, such as item 31 of table 1, which has
    // text, and item 32, which is past it. Main item 12 reads "null" although it lies inside the
    // range.
    std::string got, expect;
  } cases[] = {
      {en.LoadTextSay(1, 0), "Choose your Heart Line origin:"},
      {en.LoadTextSay(1, 31), "ABOUT STRESS"},
      {en.LoadTextSay(1, 32), "null"},
      {en.LoadTextSay(0, 0), "null"},
      {en.LoadTextSay(16, 0), "null"},
      {en.LoadTextSay(-2147483647 - 1, 0), "null"},
      {en.LoadTextSay(15, 50), "Your mate can be both practical and imaginative at the same time."},
      {en.LoadTextSay(15, 51), "null"},
      {en.LoadTextMain(-1), "null"},
      {en.LoadTextMain(37), "null"},
      {en.LoadTextMain(12), "null"},
      {en.LoadTextMain(36), "Players"},
      {en.LoadTextUniv(64), "Please write something."},
      {en.LoadTextUniv(65), "null"},
      {en.LoadTextAchiev(32), "TROPHY UNLOCKED"},
      {en.LoadTextAchiev(33), "null"},
      {en.LoadTextNew(42), "null"},
      {el.LoadTextMain(10), "null"},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.expect);
  // The same item reads "null" in Greek above, so the two classes must each use their own
  // language's table.
  EXPECT_NE(en.LoadTextMain(10), "null");
  // Every language file fills all 536 items.
  for (int lang = 1; lang <= 8; ++lang) {
    const auto* t = vellmira::language_texts(lang);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->loaded_rows, vellmira::kTextsPerLanguage) << lang;
  }
  EXPECT_EQ(vellmira::language_texts(9), nullptr);
  EXPECT_EQ(vellmira::language_texts(-1), nullptr);
}

TEST(CoreLanguage, PlainStringLookupsFollowTheCurrentLanguage) {
  g_code = "201|0";
  vmtest::Harness h;
  register_probe();
  ASSERT_TRUE(h.boot({.scene = "lang_probe", .app = false}));
  globals::language = 1;
  EXPECT_EQ(vellmira::LoadTextUniv(57), "Please give an answer...");
  EXPECT_EQ(vellmira::LoadTextMain(99), "null");
  // With no table for the language the lookup gives an empty text, unlike an item outside a loaded
  // table, which gives "null".
  globals::language = 12;
  EXPECT_EQ(vellmira::LoadTextUniv(57), "");
  EXPECT_EQ(vellmira::current_language_table(), nullptr);
}

}  // namespace
