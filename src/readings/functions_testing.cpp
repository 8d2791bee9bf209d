#include "src/readings/functions_testing.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "src/core/language.h"
#include "src/readings/reading_table.h"

namespace vellmira {

using G = globals;

// ---------------------------------------------------------------------------------------
// Answer array in use

const globals::Answers* functions_testing::answers_in_use() const {
  if (G::players < 2) return G::selected_answers();
  return G::multiplayer_answers(multiuser);
}

int functions_testing::slot(const globals::Answers* a, int thisitem) {
  // A null array or a slot outside the range reads as 0, the same as no answer, so callers here
  // pass both on unchecked.
  if (!a || thisitem < 0 || thisitem >= G::MAX_ANSWERS) return 0;
  return (*a)[thisitem];
}

int functions_testing::handitem_selected(int thisitem) const {
  return slot(answers_in_use(), thisitem);
}

// ---------------------------------------------------------------------------------------
// Finished tests

int functions_testing::finished(const globals::Answers* a, int whichtest) {
  const auto* row = readings::finish_row(whichtest);
  if (!row) return 0;
  // One slot at 0 or below makes the whole test unfinished; any value above 0 counts as answered.
  for (int s : *row)
    if (slot(a, s) <= 0) return 0;
  return 1;
}

int functions_testing::finished_Test(int whichtest) const {
  return finished(answers_in_use(), whichtest);
}

int functions_testing::TestsCompleted() const {
  const auto* a = answers_in_use();
  int n = 0;
  for (int t = 1; t <= readings::kTests; ++t)
    if (finished(a, t) == 1) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------
// Reading

std::string functions_testing::SetResultsText(int number) const {
  std::string name = player_name ? player_name->shown_text() : std::string();
  return compose(answers_in_use(), number, G::players, name, gender_in_use());
}

namespace {

using readings::Step;

void append_title(std::string& out, int test) {
  out += "\u203B201|";
  // Titles sit at every second item: test 3 gives 23 + 6, so 201|29.
  out += std::to_string(23 + 2 * test);
  out += "\u203B";
}

bool any_holds(const globals::Answers* a, const std::vector<int>& slots, int value) {
  // An empty slot list gives false, which sends a Group to its other branch.
  for (int s : slots)
    if (functions_testing::slot(a, s) == value) return true;
  return false;
}

// Writes a reading's body into its code. Steps ask for spaces before or after their sentences;
// one space is written where a sentence follows another one in the same paragraph, never two,
// and none at a paragraph's start or end. List entries that follow one another are joined by
// the list mark, which the resolver turns into the language's list punctuation.
class BodyWriter {
 public:
  BodyWriter(std::string& out, int test) : out_(out), test_(test) {}

  void sentence(int item) {
    if (space_) out_ += ' ';
    append(item);
    list_open_ = false;
  }
  void list_entry(int item) {
    // The join mark takes the place of the space: two ticked entries in a row give entry, mark,
    // entry, though the first one also asked for a space.
    if (list_open_) out_ += kListJoin;
    else if (space_) out_ += ' ';
    append(item);
    list_open_ = true;
  }
  // Only a request: repeated calls still give one space, and before the first sentence of a
  // paragraph it comes to nothing.
  void space() { space_ = after_sentence_; }
  void markup(std::string_view text) {
    out_ += text;
    // Dropping the pending space here keeps one from landing at a paragraph's end.
    space_ = after_sentence_ = list_open_ = false;
  }

 private:
  void append(int item) {
    out_ += "\u203B";
    out_ += std::to_string(test_);
    out_ += '|';
    out_ += std::to_string(item);
    out_ += "\u203B";
    space_ = false;
    after_sentence_ = true;
  }

  std::string& out_;
  int test_;
  bool space_ = false;           // a space was asked for after the last sentence
  bool after_sentence_ = false;  // the paragraph so far ends with a sentence
  bool list_open_ = false;       // ... and that sentence is a list entry
};

// Runs steps [first, last) of a body.
void run_steps(BodyWriter& w, const globals::Answers* a, const std::vector<Step>& steps,
               size_t first, size_t last) {
  size_t i = first;
  while (i < last) {
    const Step& s = steps[i];
    const bool ticked = functions_testing::slot(a, s.slot) == 1;
    switch (s.kind) {
      case Step::Heading:
        w.markup("<br><br>");
        w.sentence(s.item);
        w.markup(":<br>");
        break;
      case Step::Choice: {
        int v = functions_testing::slot(a, s.slot);
        // Answers count from 1, so 2 picks items[1]. No answer, a value past the list or an entry
        // of 0 writes nothing.
        if (v >= 1 && v <= static_cast<int>(s.items.size()) && s.items[v - 1] > 0)
          w.sentence(s.items[v - 1]);
        break;
      }
      case Step::Blank: w.space(); break;
      case Step::Tick:
        if (ticked) {
          w.sentence(s.item);
          w.space();
        }
        break;
      case Step::SpacedTick:
        if (ticked) {
          w.space();
          w.sentence(s.item);
        }
        break;
      case Step::ListTick:
        if (ticked) {
          w.list_entry(s.item);
          w.space();
        }
        break;
      case Step::Item: w.sentence(s.item); break;
      case Step::Literal: w.markup(s.text); break;
      case Step::Group: {
        // The group's own steps follow it, then its alternative ones. With i = 4, inner = 3 and
        // otherwise = 2, the first run is steps 5 to 7, the other 8 and 9, and the loop goes on at
        // 10. A nested group's steps have to be included in the outer count, and min() keeps both
        // runs inside the range.
        const size_t body_end = std::min(last, i + 1 + s.inner);
        const size_t else_end = std::min(last, body_end + s.otherwise);
        if (any_holds(a, s.slots, s.value)) run_steps(w, a, steps, i + 1, body_end);
        else run_steps(w, a, steps, body_end, else_end);
        i = else_end;
        continue;
      }
    }
    ++i;
  }
}

}  // namespace

int functions_testing::group_gender(int player) {
  switch (player) {
    case 1: return G::multiplayer1_gender;
    case 2: return G::multiplayer2_gender;
    case 3: return G::multiplayer3_gender;
    case 4: return G::multiplayer4_gender;
    case 5: return G::multiplayer5_gender;
    default: return 0;
  }
}

int functions_testing::gender_in_use() const {
  // Uses the same test as answers_in_use(), so gender and answers belong to the same person.
  return G::players < 2 ? profile_gender(G::user_selected) : group_gender(multiuser);
}

int functions_testing::profile_gender(int profile) {
  return profile >= 0 && profile <= 4 ? G::user_gender[profile] : 0;
}

std::string functions_testing::player_label(int gender) {
  return gender == 1 ? "\u203B200|13\u203B" : "\u203B200|35\u203B";
}

std::string functions_testing::compose(const globals::Answers* a, int number, int players,
                                       std::string_view name, int gender) {
  std::string out;
  // Stops a bad test number before it reaches the body table; the result is then empty.
  if (number < 1 || number > readings::kTests) return out;
  out.reserve(1024);

  if (finished(a, number) == 0) {
    out += "<size=50>";
    append_title(out, number);
    out += "</size><br><br>";
    out += player_label(gender);
    out += ": ";
    out += literal_part(name);
    out += ".<br><br>\u203B200|22";
    return out;
  }

  if (players < 2) {
    out += "<size=50>\u203B201|58\u203B: ";
    append_title(out, number);
    out += "</size><br>";
    out += player_label(gender);
    out += ": ";
    out += literal_part(name);
    out += '.';
  } else {
    // A group's heading is item 58 alone, without the test's title or a name line.
    out += "<size=50>\u203B201|58\u203B</size>";
  }

  const readings::Body& body = readings::body(number);
  BodyWriter w(out, number);
  // no_marks may be unset, so it is tested before the call.
  if (body.no_marks && body.no_marks(a)) {
    // A hand without any marks: its own short body, and no close.
    run_steps(w, a, body.no_marks_steps, 0, body.no_marks_steps.size());
    return out;
  }
  run_steps(w, a, body.steps, 0, body.steps.size());

  if (players < 2) out += "<br><br>\u203B201|59";
  return out;
}

}  // namespace vellmira
