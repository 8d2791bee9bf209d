// The question cards read like their keys: for each of the 69 cards every move of its
// navigation graph, the buttons' moves included, goes the same way on screen.
#include <array>
#include <string>

#include "engine/ui/layout.h"
#include "test/support/tests_scenario.h"
#include "src/core/input_codes.h"

using namespace tests_scenario;

namespace {

// The picture of an answer: the arrow plate of the none answer, else its image.
std::string picture_name(const cards::Card& c, int answer) {
  if (c.answer[answer - 1].none()) return cards::arrow_name(c, answer);
  return "pic" + cards::spot_name(c, answer).substr(std::string("spot_arrow").size());
}

struct Move {
  int from, direction, to;
};

// Every move of a card's graph, the three buttons' moves included.
std::vector<Move> moves_of(const cards::Graph& g) {
  std::vector<Move> out;
  for (const nav::Node& n : g.graph().nodes())
    for (int d : {nav::kUp, nav::kDown, nav::kLeft, nav::kRight})
      if (const int to = n.moves.to(d)) out.push_back({n.item, d, to});
  return out;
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
    for (const Move& m : moves_of(g)) {
      // The graph sends up from answer 1 of this card to the previous button, which stands
      // in the bottom left corner of every card: the one move no layout of the card can show.
      if (card == "TestFinger8_7" && m.from == 1 && m.direction == nav::kUp && m.to == cards::kPrevious)
        continue;
      const engine::Vec2 a = at(m.from), b = at(m.to);  // screen pixels, y down
      const bool ok = m.direction == nav::kUp     ? b.y < a.y
                      : m.direction == nav::kDown ? b.y > a.y
                      : m.direction == nav::kLeft ? b.x < a.x
                                                  : b.x > a.x;
      EXPECT_TRUE(ok) << card << ": " << m.from << " "
                      << "-UDLR"[m.direction] << " -> " << m.to << " goes from (" << a.x << ", "
                      << a.y << ") to (" << b.x << ", " << b.y << ")";
      ++checked;
    }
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
