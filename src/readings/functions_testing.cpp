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
  return compose(answers_in_use(), number, G::players, name);
}

namespace {

using readings::Step;

void append_item(std::string& out, int test, int item) {
  out += "\u203B";
  out += std::to_string(test);
  out += '|';
  out += std::to_string(item);
  out += "\u203B";
}

void append_title(std::string& out, int test) {
  out += "\u203B201|";
  out += std::to_string(23 + 2 * test);
  out += "\u203B";
}

bool any_holds(const globals::Answers* a, const std::vector<int>& slots, int value) {
  for (int s : slots)
    if (functions_testing::slot(a, s) == value) return true;
  return false;
}

// Runs steps [first, last) of a body.
void run_steps(std::string& out, const globals::Answers* a, int test,
               const std::vector<Step>& steps, size_t first, size_t last) {
  size_t i = first;
  while (i < last) {
    const Step& s = steps[i];
    switch (s.kind) {
      case Step::Heading:
        out += "<br><br>";
        append_item(out, test, s.item);
        out += ":<br>";
        break;
      case Step::Choice: {
        int v = functions_testing::slot(a, s.slot);
        if (v >= 1 && v <= static_cast<int>(s.items.size()) && s.items[v - 1] > 0) {
          append_item(out, test, s.items[v - 1]);
          out += s.suffix;
        }
        break;
      }
      case Step::Blank: out += ' '; break;
      case Step::Tick:
        if (functions_testing::slot(a, s.slot) == 1) {
          append_item(out, test, s.item);
          out += ' ';
        }
        break;
      case Step::SpacedTick:
        if (functions_testing::slot(a, s.slot) == 1) {
          out += ' ';
          append_item(out, test, s.item);
        }
        break;
      case Step::Item:
        append_item(out, test, s.item);
        out += s.suffix;
        break;
      case Step::Literal: out += s.suffix; break;
      case Step::Group: {
        const size_t body_end = std::min(last, i + 1 + s.inner);
        const size_t else_end = std::min(last, body_end + s.otherwise);
        if (any_holds(a, s.slots, s.value)) run_steps(out, a, test, steps, i + 1, body_end);
        else run_steps(out, a, test, steps, body_end, else_end);
        i = else_end;
        continue;
      }
    }
    ++i;
  }
}

}  // namespace

std::string functions_testing::compose(const globals::Answers* a, int number, int players,
                                       std::string_view name) {
  std::string out;
  if (number < 1 || number > readings::kTests) return out;
  out.reserve(1024);

  if (finished(a, number) == 0) {
    out += "<size=50>";
    append_title(out, number);
    out += "</size><br><br>\u203B200|35\u203B: ";
    out += literal_part(name);
    out += ".<br><br>\u203B200|22";
    return out;
  }

  if (players < 2) {
    out += "<size=50>\u203B201|58\u203B: ";
    append_title(out, number);
    out += "</size><br>\u203B200|35\u203B: ";
    out += literal_part(name);
    out += '.';
  } else {
    out += "<size=50>\u203B201|58\u203B</size>";
  }

  const readings::Body& body = readings::body(number);
  if (body.no_marks && body.no_marks(a)) {
    // A hand without any marks: its own short body, and no close.
    run_steps(out, a, number, body.no_marks_steps, 0, body.no_marks_steps.size());
    return out;
  }
  run_steps(out, a, number, body.steps, 0, body.steps.size());

  if (players < 2) out += "<br><br>\u203B201|59";
  return out;
}

}  // namespace vellmira
