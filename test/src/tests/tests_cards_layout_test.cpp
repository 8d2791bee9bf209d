// The question cards read like their keys: for each of the 69 cards every move of its
// navigation graph between answers goes within 45 degrees of its key and past no nearer answer
// that way, and every move to or from the corner buttons goes the same way on screen.
#include <array>
#include <string>

#include "engine/ui/layout.h"
#include "test/src/tests/screen_moves.h"
#include "test/support/tests_scenario.h"
#include "src/core/input_codes.h"

using namespace tests_scenario;

namespace {

using screen_moves::Excuse;

// Moves between answers that no layout of a card can show, by card, with the reason.
const std::map<std::string, std::vector<Excuse>>& excuses() {
  // The none answer stands up and left of a (a's up and left lead to it, its right back to
  // a): up from b, c and d as well would need it above the row by more than the row is long.
  static const char* const kAboveTheRow = "up leads to the none answer beside the row's start";
  // e and f stand under the two ends of the row above (a and b lead down to e, c and d to f):
  // clear of b and c between them, the rows would stand two columns apart, more than the card
  // holds.
  static const char* const kUnderTheEnds = "b and c stand in the row above, between e and f";
  // b's left leads over d, beside it in its row, to the none answer, which stands above d (d's
  // up leads to it) and beside a (a's up and left lead to it): nearer than d it would stand in
  // a column of its own between d's and b's.
  static const char* const kOverTheRow = "left leads over d to the none answer above it";
  static const std::map<std::string, std::vector<Excuse>> e = {
      {"TestExtra13_2",
       {{2, 7, kAboveTheRow}, {3, 7, kAboveTheRow}, {4, 7, kAboveTheRow}, {5, 6, kUnderTheEnds}, {6, 5, kUnderTheEnds}}},
      {"TestExtra13_5", {{2, 6, kOverTheRow}}}};
  return e;
}

// The picture of an answer: the arrow plate of the none answer, else its image.
std::string picture_name(const cards::Card& c, int answer) {
  if (c.answer[answer - 1].none()) return cards::arrow_name(c, answer);
  return "pic" + cards::spot_name(c, answer).substr(std::string("spot_arrow").size());
}

TEST(QuestionCardLayout, EveryGraphMoveGoesThatWayOnScreen) {
  Scene s;
  s.boot(input_mode::kJoystick);
  const char* const kButtons[] = {"exit_btn", "previous_btn", "next_btn"};
  std::array<engine::Vec2, 3> button{};
  for (int i = 0; i < 3; ++i) {
    engine::Object* b = s.h.find_any(kButtons[i]);
    ASSERT_NE(b, nullptr) << kButtons[i];
    button[i] = engine::ui::screen_center(*b);
  }
  int checked = 0;
  for (const cards::Card& c : cards::card_table()) {
    const std::string card = cards::card_name(c);
    const cards::Graph& g = cards::graphs()[c.graph];
    ASSERT_EQ(g.answers, c.answers) << card;
    std::vector<engine::Object*> pic(c.answers + 1, nullptr);
    for (int a = 1; a <= c.answers; ++a) {
      pic[a] = s.h.find_any(picture_name(c, a));
      ASSERT_NE(pic[a], nullptr) << card << " answer " << a;
      ASSERT_EQ(pic[a]->parent()->name(), card);
    }
    auto at = [&](int item) {
      if (item >= cards::kExit) return button[item - cards::kExit];
      return engine::ui::screen_center(*pic[item]);
    };
    // Between answers, every move goes within 45 degrees of its key (or between two keys at
    // right angles), and past no nearer answer that way. The three buttons stand in the screen's corners, in reach of the thumbs,
    // whatever the card: a move to or from one goes that way, in its key's half of the screen.
    std::map<int, engine::Vec2> answers;
    for (int item = 1; item <= c.answers; ++item) answers[item] = at(item);
    std::vector<screen_moves::Move> between, to_buttons;
    for (const screen_moves::Move& m : screen_moves::moves_of(g.graph()))
      (m.from < cards::kExit && m.to < cards::kExit ? between : to_buttons).push_back(m);
    const auto it = excuses().find(card);
    for (const std::string& f : screen_moves::faults(
             between, answers, it != excuses().end() ? it->second : std::vector<Excuse>{}))
      ADD_FAILURE() << card << ": " << f;
    for (const screen_moves::Move& m : to_buttons) {
      // Up from answer 1 of this card leads to previous, which stands in the bottom corner
      // of every card: the one move to a button that no layout of the card can show.
      if (card == "TestFinger8_7" && m.from == 1 && m.to == cards::kPrevious) continue;
      const engine::Vec2 v = at(m.to) - at(m.from);  // screen pixels, y down
      for (int key : m.keys) {
        const engine::Vec2 u = screen_moves::key_direction(key);
        EXPECT_GT(v.x * u.x + v.y * u.y, 0) << card << ": " << m.from << " "
                                            << "-UDLR"[key] << " -> " << m.to;
      }
    }
    checked += static_cast<int>(between.size() + to_buttons.size());
    // The pictures do not cover each other, and stay on the card.
    const auto card_box = engine::ui::canvas_corners(*pic[1]->parent());
    for (int a = 1; a <= c.answers; ++a) {
      const auto p = engine::ui::canvas_corners(*pic[a]);
      EXPECT_TRUE(p[0].x >= card_box[0].x - 1 && p[2].x <= card_box[2].x + 1 &&
                  p[0].y >= card_box[0].y - 1 && p[2].y <= card_box[2].y + 1)
          << card << " answer " << a << " leaves the card";
      for (int b = a + 1; b <= c.answers; ++b) {
        const auto q = engine::ui::canvas_corners(*pic[b]);
        const bool apart = p[2].x <= q[0].x || q[2].x <= p[0].x || p[2].y <= q[0].y || q[2].y <= p[0].y;
        EXPECT_TRUE(apart) << card << ": answers " << a << " and " << b << " overlap";
      }
    }
  }
  EXPECT_GT(checked, 69 * 6);
}

}  // namespace
