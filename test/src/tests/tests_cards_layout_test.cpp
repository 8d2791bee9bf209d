// The question cards read like their keys: for each of the 69 cards, set up as the screen sets
// it up, every move of its navigation graph, between answers and to and from the exit,
// previous and next buttons, goes within 45 degrees of its key and past no nearer item that
// way, but for the moves the graph makes impossible, named with their reasons. That holds where
// keys move the highlight (desktop, television); on a phone, used by finger, the buttons keep
// their corners and the answers stand where their pictures show the largest, never smaller than
// the desktop shows them.
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/platform/paths.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "test/src/tests/screen_moves.h"
#include "test/support/screen_tour.h"
#include "test/support/tests_scenario.h"
#include "src/core/input_codes.h"

using namespace tests_scenario;

namespace {

using screen_moves::Excuse;

// Moves that no layout of a card can show with its pictures at their sizes, by card, with the
// reason. Exit and previous stand at the screen's left edge and next at its right, each as
// high as the card's moves need it (within the screen). A move that two keys share (the graph's
// own, or a key whose way back comes by a key at right angles) lies on the diagonal between
// them, within 22.5 degrees.
const std::map<std::string, std::vector<Excuse>>& excuses() {
  // Between answers. The none answer stands up and left of a (a's up and left lead to it): up
  // from b, c and d as well would need it above the row by more than the row is long.
  static const char* const kAboveTheRow = "up leads to the none answer beside the row's start";
  // e and f stand under the two ends of the row above (a and b lead down to e, c and d to f):
  // clear of b and c between them, the rows would stand two columns apart, more than the card
  // holds.
  static const char* const kUnderTheEnds = "b and c stand in the row above, between e and f";

  // To and from the buttons. The answers of a row all lead up to exit, left of the first (its
  // right leads there): above the others within 45 degrees, it would stand farther above the
  // row than the screen is high.
  static const char* const kRowUpToExit = "up from inside the row to exit at the left edge";
  // Up or down from the second answer of a row of four or five leads to exit or previous at
  // the left edge: within 45 degrees of its key, the button would stand farther above or
  // below the row than the screen reaches.
  static const char* const kRowUpDown = "up or down from inside the row to the left edge";
  // Down from an answer inside a row leads to next at the right edge, beyond the row's end:
  // below it within 45 degrees, next would stand lower than the screen.
  static const char* const kRowDownToNext = "down from inside the row to next at the right edge";
  // Right from an answer near the card's top leads to next, which stands below the answer at
  // the card's foot that next's up and left lead to: within 45 degrees of right, the two would
  // stand closer in height than the rows between them allow at the pictures' sizes.
  static const char* const kTopToNext = "right from the card's top to next below its foot";
  // Up from the answer over the middle of the row below it (its left and right lead to the
  // row's two answers) leads to exit at the left edge: above it within 45 degrees, exit would
  // stand higher than the screen.
  static const char* const kMiddleUpToExit = "up from over the row's middle to exit at the edge";
  // Left and right from d, under b, lead to previous and next at the screen's edges, past a and
  // c beside b, which stand nearer that way: out of the way, the rows would stand farther
  // apart than the card is high.
  static const char* const kUnderTheMiddle = "from under the row's middle past its ends to the edges";
  // Down from the none answer, above a at the row's start (the row's wide pictures leave it
  // no room beside a), leads to previous at the left edge below the card, past a and e under it.
  static const char* const kBadgeOverA = "down from the none answer over a past a and e";
  // Up and left from a lead to previous, which stands below c under a (a's down leads to c,
  // c's down to previous): the graph puts previous both above a and below it.
  static const char* const kAboveAndBelow = "previous both above a and below c under it";
  // Down from the none answer leads to previous at the left edge past d, which stands under it
  // (d's up leads to it), nearer than the edge.
  static const char* const kDownPastD = "down from the none answer past d under it";
  // Previous's right leads to g past f, which stands right of previous within 45 degrees (f's
  // left leads to previous) and left of g (f's right and down lead to g).
  static const char* const kPastF = "previous's right to g past f between them";
  // Left from f leads to previous at the left edge past a and b, the staircase's first steps up
  // and left of f, nearer that way than the edge.
  static const char* const kPastTheSteps = "left from f past the staircase's top to the edge";
  // Left from a and b, in the right-hand column, leads to exit at the left edge past d, which
  // stands left of c (c's left and down lead to it) nearer that way.
  static const char* const kPastDToExit = "left from the right column past d to exit";
  // Up and left from next lead to d, left of the right-hand column's foot (c's left leads to
  // d), past a, b and c in that column between next and d.
  static const char* const kPastTheColumn = "next's up and left to d past the right column";
  // Right and down from the answer at the end of the card's foot lead to next, whose up and
  // left come back: on the diagonal from there to the right edge, next would stand lower than
  // the screen.
  static const char* const kFootToNext = "right and down from the foot's end to next below the screen";
  // Up and left from the answer at the card's top left lead to exit, whose right and down come
  // back: on the diagonal to the left edge, exit would stand higher than the screen.
  static const char* const kTopToExit = "up and left from the card's top to exit above the screen";
  // Down and left from the answer at the start of the card's foot lead to previous, whose right
  // and up come back: on the diagonal to the left edge, previous would stand lower than the
  // screen.
  static const char* const kFootToPrevious = "down and left from the foot's start to previous below the screen";
  // Next serves both the right of an answer at the card's top and the right and down of the
  // answer at the end of its foot (its up and left coming back): it stands between the two, above
  // the foot's diagonal.
  static const char* const kNextForTopAndFoot = "next between the card's top and its foot's diagonal";
  // Exit's right leads to a, two rows under e, and e's up and left lead to exit: exit stands
  // between the two, below e's diagonal.
  static const char* const kExitBetweenRows = "exit between e's diagonal and a two rows under it";
  // The none answer stands beside the row's start (a's up and left lead to it), no higher above
  // the row than the card's top allows: flatter than the diagonal.
  static const char* const kBadgeBesideTheRow = "up and left from a to the none answer beside the row";
  // Up from previous leads to exit at the left edge, past the none answer that stands beside
  // the row's start at the card's left side.
  static const char* const kUpPastTheBadge = "previous's up to exit past the none answer at the side";
  // Exit and previous lead to each other along the left edge; on a screen as narrow as 4:3 or
  // 16:10 the card's left side comes near that edge, and the answer at the row's start stands
  // between them.
  static const char* const kNarrowLeftSide = "exit and previous past a at the card's side on a narrow screen";
  // Six answers that up and down chain in one column are strips too thin to compare with a
  // hand: the column wraps in two, a to c on the left and d to f beside them. Down from c and up
  // from d then go across between the halves' ends.
  static const char* const kWrapped = "down from c and up from d between the wrapped halves";
  // Right from the first half leads to next past the second, left from the second to previous
  // past the first, and previous's right to f past c beside it.
  static const char* const kPastTheHalf = "from one half of the wrapped column past the other";
  // Up and left from a lead to exit, and left from b and c: on a's diagonal exit stands above
  // the column, farther up than left from c and over previous as seen from b.
  static const char* const kExitForTheColumn = "exit on a's diagonal and left of b and c below";
  static const std::map<std::string, std::vector<Excuse>> e = {
      {"TestLine1_1", {{4, 22, kFootToNext}}},
      {"TestLine1_3", {{4, 22, kFootToNext}}},
      {"TestLine1_4", {{4, 22, kFootToNext}}},
      {"TestLine1_5", {{4, 22, kFootToNext}}},
      {"TestLine2_1",
       {{6, 22, kFootToNext},
        {3, 4, kWrapped, false, true},
        {4, 3, kWrapped, false, true},
        {1, 22, kPastTheHalf},
        {2, 22, kPastTheHalf},
        {3, 22, kPastTheHalf},
        {4, 21, kPastTheHalf},
        {5, 21, kPastTheHalf},
        {6, 21, kPastTheHalf},
        {21, 6, kPastTheHalf},
        {2, 20, kExitForTheColumn},
        {3, 20, kExitForTheColumn}}},
      {"TestLine2_2", {{4, 22, kFootToNext}, {22, 4, kFootToNext}, {1, 20, kTopToExit}}},
      {"TestLine2_4", {{4, 22, kFootToNext}}},
      {"TestLine2_5", {{4, 22, kFootToNext}}},
      {"TestLine3_2", {{2, 20, kRowUpToExit}, {3, 20, kRowUpToExit}}},
      {"TestLine3_3", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestLine3_4", {{4, 22, kFootToNext}}},
      {"TestLine4_1", {{5, 20, kExitBetweenRows}}},
      {"TestLine4_2", {{2, 20, kRowUpToExit}, {3, 20, kRowUpToExit}}},
      {"TestLine4_3", {{6, 22, kNextForTopAndFoot}, {22, 6, kNextForTopAndFoot}}},
      {"TestLine4_4", {{4, 22, kFootToNext}}},
      {"TestLine5_1", {{2, 20, kRowUpToExit}, {3, 20, kRowUpToExit}}},
      {"TestLine5_2", {{2, 20, kRowUpToExit}, {3, 20, kRowUpToExit}}},
      {"TestLine5_3", {{4, 22, kFootToNext}}},
      {"TestLine6_1", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestLine6_2", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger7_1", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger7_3", {{1, 20, kMiddleUpToExit}}},
      {"TestFinger7_4", {{2, 20, kRowUpDown}, {2, 21, kRowUpDown}, {3, 22, kRowDownToNext}}},
      {"TestFinger8_3",
       {{1, 20, kMiddleUpToExit}, {2, 21, kFootToPrevious, true}, {3, 22, kFootToNext, true}}},
      {"TestFinger8_5", {{2, 22, kFootToNext}}},
      {"TestFinger8_6", {{2, 20, kRowUpDown}, {2, 21, kRowUpDown}, {3, 22, kRowDownToNext}}},
      {"TestFinger8_7", {{1, 21, kAboveAndBelow}}},
      {"TestFinger8_8",
       {{1, 20, kMiddleUpToExit}, {2, 21, kFootToPrevious, true}, {3, 22, kFootToNext, true}}},
      {"TestFinger9_3",
       {{2, 20, kRowUpDown},
        {2, 21, kRowUpDown},
        {3, 22, kRowDownToNext},
        {20, 21, kNarrowLeftSide, true},
        {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger10_1", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger10_2", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger10_3",
       {{2, 20, kRowUpDown},
        {2, 21, kRowUpDown},
        {3, 22, kRowDownToNext},
        {20, 21, kNarrowLeftSide, true},
        {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger10_4", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger10_5", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger11_1", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger11_2", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger11_3", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger12_2", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger12_3", {{20, 21, kNarrowLeftSide, true}, {21, 20, kNarrowLeftSide, true}}},
      {"TestFinger12_4", {{2, 20, kRowUpDown}}},
      {"TestFinger12_5", {{3, 20, kMiddleUpToExit}}},
      {"TestExtra13_1", {{4, 21, kUnderTheMiddle}, {4, 22, kUnderTheMiddle}}},
      {"TestExtra13_2",
       {{2, 7, kAboveTheRow},
        {3, 7, kAboveTheRow},
        {4, 7, kAboveTheRow},
        {5, 6, kUnderTheEnds},
        {6, 5, kUnderTheEnds},
        {7, 21, kBadgeOverA},
        {6, 22, kNextForTopAndFoot},
        {22, 6, kNextForTopAndFoot},
        {21, 20, kUpPastTheBadge}}},
      {"TestExtra13_3", {{4, 22, kFootToNext}, {3, 21, kFootToPrevious}, {21, 3, kFootToPrevious}}},
      {"TestExtra13_4", {{4, 22, kFootToNext}, {3, 21, kFootToPrevious}, {21, 3, kFootToPrevious}}},
      {"TestExtra13_5", {{6, 21, kDownPastD}, {3, 22, kNextForTopAndFoot}, {1, 6, kBadgeBesideTheRow}}},
      {"TestExtra13_6",
       {{6, 21, kPastTheSteps},
        {21, 7, kPastF},
        {7, 22, kNextForTopAndFoot},
        {22, 7, kNextForTopAndFoot},
        {21, 20, kUpPastTheBadge}}},
      {"TestExtra14_1", {{3, 22, kTopToNext}}},
      {"TestExtra14_3", {{2, 20, kRowUpDown}, {2, 21, kRowUpDown}, {4, 22, kRowDownToNext}}},
      {"TestExtra15_3", {{4, 21, kUnderTheMiddle}, {4, 22, kUnderTheMiddle}}},
      {"TestExtra15_4", {{2, 20, kPastDToExit}, {22, 4, kPastTheColumn}, {4, 22, kNextForTopAndFoot}}}};
  return e;
}

void check_every_card(int w, int h);
struct Shown;
void check_art(Scene& s, vellmira::app_2_testing& screen,
               const std::map<std::string, std::array<float, 4>>& kept, int& parts, int& arrows,
               std::map<std::string, Shown>* record, const std::map<std::string, Shown>* desktop,
               int& larger);

// The picture of an answer: the arrow plate of the none answer, else its image.
std::string picture_name(const cards::Card& c, int answer) {
  if (c.answer[answer - 1].none()) return cards::arrow_name(c, answer);
  return "pic" + cards::spot_name(c, answer).substr(std::string("spot_arrow").size());
}

TEST(QuestionCardLayout, EveryGraphMoveGoesThatWayOnScreen) {
  for (const auto& [w, h] : screen_moves::kWindows) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    check_every_card(w, h);
  }
}

void check_every_card(int w, int h) {
  Scene s;
  screen_moves::use_window(w, h);
  s.boot(input_mode::kJoystick);
  vellmira::app_2_testing* screen = s.screen();
  ASSERT_NE(screen, nullptr);
  const char* const kButtons[] = {"exit_btn", "previous_btn", "next_btn"};
  std::array<engine::Object*, 3> button{};
  for (int i = 0; i < 3; ++i) {
    button[i] = s.h.find_any(kButtons[i]);
    ASSERT_NE(button[i], nullptr) << kButtons[i];
  }
  int checked = 0;
  for (const cards::Card& c : cards::card_table()) {
    const std::string card = cards::card_name(c);
    // The card as the screen sets it up for its (first) question.
    globals::test_selected = c.test;
    screen->test_having = c.test == 15 ? 2 * c.card - 1 : c.card;
    screen->SetCorrectQuestion();
    ASSERT_EQ(screen->current_card(), &c - cards::card_table().data()) << card;
    const cards::Graph& g = cards::graphs()[c.graph];
    ASSERT_EQ(g.answers, c.answers) << card;
    std::vector<engine::Object*> pic(c.answers + 1, nullptr);
    for (int a = 1; a <= c.answers; ++a) {
      pic[a] = s.h.find_any(picture_name(c, a));
      ASSERT_NE(pic[a], nullptr) << card << " answer " << a;
      ASSERT_EQ(pic[a]->parent()->name(), card);
    }
    std::map<int, screen_moves::Spot> at;
    for (int item = 1; item <= c.answers; ++item) at[item] = screen_moves::spot_of(*pic[item]);
    for (int i = 0; i < 3; ++i) at[cards::kExit + i] = screen_moves::spot_of(*button[i]);
    const std::vector<screen_moves::Move> moves = screen_moves::moves_of(g.graph());
    const auto it = excuses().find(card);
    for (const std::string& f :
         screen_moves::faults(moves, at, it != excuses().end() ? it->second : std::vector<Excuse>{}))
      ADD_FAILURE() << card << ": " << f;
    checked += static_cast<int>(moves.size());
    // The buttons stay on the screen, beside the card, exit's part (circle and label) above
    // previous's.
    auto screen_box = [](const engine::Object& o) {  // {top left, bottom right}
      const auto k = engine::ui::canvas_corners(o);
      return std::array{engine::ui::canvas_to_screen(k[1]), engine::ui::canvas_to_screen(k[3])};
    };
    const auto plate = screen_box(*s.h.find_any("CardPlate"));
    for (int i = 0; i < 3; ++i) {
      const auto b = screen_box(*button[i]);
      EXPECT_TRUE(b[0].y >= 0 && b[1].y <= engine::ui::canvas().screen_h &&
                  (b[1].x <= plate[0].x || b[0].x >= plate[1].x))
          << card << ": " << kButtons[i] << " off the screen or over the card";
    }
    EXPECT_LE(screen_box(*button[0]->parent())[1].y, screen_box(*button[1]->parent())[0].y)
        << card << ": exit and previous overlap";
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
  EXPECT_GT(checked, 69 * 12);
}

// The part of each answer's drawing that the art's list says a crop keeps in view (its feature
// and what it is compared against), by sprite: x0, y0, x1, y1 fractions, top left 0,0.
std::map<std::string, std::array<float, 4>> kept_parts() {
  std::map<std::string, std::array<float, 4>> out;
  std::ifstream in(engine::data_root() / "data" / "art" / "answers" / "pictures.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::istringstream s(line);
    for (std::string col; std::getline(s, col, '\t');) cols.push_back(col);
    std::array<float, 4> k{};
    if (cols.size() >= 9 && std::sscanf(cols[8].c_str(), "%f,%f,%f,%f", &k[0], &k[1], &k[2], &k[3]) == 4)
      out[cols[4]] = k;
  }
  return out;
}

// Boots scene "tests" at the desktop's 1920 x 1080 (no phone) or on a phone, used by finger.
void boot_on(Scene& s, const vmtest::Phone* phone) {
  if (!phone) return s.boot(input_mode::kJoystick);
  s.boot(input_mode::kTouch, 0, false);
  globals::GL_GUISIZE = phone->size_class;
  engine::ui::set_screen_size(static_cast<float>(phone->width), static_cast<float>(phone->height));
  s.h.platform().override_dpi(phone->dpi);
  s.h.platform().set_runtime_platform(engine::RuntimePlatform::Android);
  ASSERT_TRUE(s.h.boot({.scene = "tests"}));
  s.h.run(2.3);
}

// How large a card shows its pictures (canvas units): the pictures' size, and the side at
// which they show their drawing.
struct Shown {
  float w = 0, h = 0, drawing = 0;
};

// The art check of the cards as the screen sets them up, at the desktop and on the four phones:
// every picture shows all that its answer keeps in view, clear of its edges; every arrow lies on
// its own picture; the pictures stay on the card, apart; and no card leaves more than a quarter
// of its room unused where its pictures could all grow. On a phone the card takes the width
// between the buttons at the screen's sides and the height from the prompt to the screen's foot,
// its pictures take the room it has, and no card shows its pictures smaller than the desktop
// does (drawn, on either side, or in touch area).
TEST(QuestionCardLayout, PicturesKeepWhatTheAnswerIsComparedAgainstAndUseTheCard) {
  const auto kept = kept_parts();
  ASSERT_GT(kept.size(), 200u) << "the art's list names the kept parts";
  std::map<std::string, Shown> on_desktop;
  std::vector<const vmtest::Phone*> devices = {nullptr};
  for (const vmtest::Phone& p : vmtest::kPhones) devices.push_back(&p);
  for (const vmtest::Phone* phone : devices) {
    SCOPED_TRACE(phone ? phone->name : "desktop");
    Scene s;
    boot_on(s, phone);
    vellmira::app_2_testing* screen = s.screen();
    ASSERT_NE(screen, nullptr);
    int parts = 0, arrows = 0, larger = 0;
    check_art(s, *screen, kept, parts, arrows, phone ? nullptr : &on_desktop,
              phone ? &on_desktop : nullptr, larger);
    EXPECT_GT(parts, 200);
    EXPECT_GE(arrows, parts);
    // On every phone, 16:9 as the desktop or wider, most cards show their pictures larger than
    // the desktop does.
    if (phone) EXPECT_GT(larger, 69 / 2);
  }
}

void check_art(Scene& s, vellmira::app_2_testing& screen,
               const std::map<std::string, std::array<float, 4>>& kept, int& parts, int& arrows,
               std::map<std::string, Shown>* record, const std::map<std::string, Shown>* desktop,
               int& larger) {
  using Box = std::array<float, 4>;  // x0, y0, x1, y1, canvas units
  auto box_of = [](const engine::Object& o) {
    const auto k = engine::ui::canvas_corners(o);
    Box b{k[0].x, k[0].y, k[0].x, k[0].y};
    for (const engine::Vec2 p : k)
      b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
    return b;
  };
  for (const cards::Card& c : cards::card_table()) {
    const std::string card = cards::card_name(c);
    globals::test_selected = c.test;
    screen.test_having = c.test == 15 ? 2 * c.card - 1 : c.card;
    screen.SetCorrectQuestion();
    if (desktop) {
      // The plate spans the room between the buttons' parts (circle and label), up to a hair.
      const Box plate = box_of(*s.h.find_any("CardPlate"));
      float left = -1e9f, right = 1e9f;
      for (const char* b : {"exit_btn", "previous_btn", "next_btn"}) {
        engine::Object* part = s.h.find_any(std::string("obj_") + b);
        ASSERT_NE(part, nullptr) << b;
        for (const auto& child : part->children()) {
          if (!child->active_self()) continue;
          const Box k = box_of(*child);
          if (k[2] < engine::ui::canvas().width / 2) left = std::max(left, k[2]);
          else right = std::min(right, k[0]);
        }
      }
      EXPECT_TRUE(plate[0] >= left && plate[0] <= left + 25 && plate[2] <= right && plate[2] >= right - 25)
          << "the card's plate spans " << plate[0] << ".." << plate[2] << " of the room " << left
          << ".." << right << " between the buttons on " << card;
      // And the height from under the prompt's box (y up) to near the screen's foot.
      const Box prompt = box_of(*s.h.find_any("question_main"));
      EXPECT_TRUE(plate[3] <= prompt[1] && plate[3] >= prompt[1] - 12 && plate[1] >= 0 && plate[1] <= 15)
          << "the card's plate spans " << plate[1] << ".." << plate[3]
          << " of the height from the screen's foot to the prompt's, " << prompt[1] << ", on " << card;
    }
    std::vector<Box> pics;
    Box area{};
    Shown shown;
    for (int a = 1; a <= c.answers; ++a) {
      engine::Object* pic = s.h.find_any(picture_name(c, a));
      ASSERT_NE(pic, nullptr) << card << " answer " << a;
      const Box p = box_of(*pic);
      pics.push_back(p);
      area = box_of(*pic->parent());
      if (c.answer[a - 1].none()) continue;
      // The part of the square drawing in view, as a cover image at that zoom shows it.
      const engine::Image* img = pic->get<engine::Image>();
      ASSERT_TRUE(img && img->cover) << card << " answer " << a;
      const float w = p[2] - p[0], h = p[3] - p[1];
      const float side = std::max(w, h) * std::max(1.f, img->cover_zoom);
      shown = {w, h, side};
      const float span[2] = {w / side, h / side}, focus[2] = {img->cover_focus.x, img->cover_focus.y};
      const std::string sprite = "t" + std::to_string(c.test) + "_q" + std::to_string(c.card) +
                                 "_a" + std::to_string(a);
      const auto k = kept.find(sprite);
      ASSERT_NE(k, kept.end()) << sprite;
      for (int axis = 0; axis < 2; ++axis) {
        const float from = std::clamp(focus[axis] - span[axis] / 2, 0.f, std::max(0.f, 1 - span[axis]));
        // At least 2 % of the drawing of margin, or the drawing's own edge.
        const float lo = k->second[axis], hi = k->second[axis + 2];
        const bool at_lo = from <= 1e-4f, at_hi = from + span[axis] >= 1 - 1e-4f;
        EXPECT_TRUE((lo >= from + 0.02f || at_lo) && (hi <= from + span[axis] - 0.02f || at_hi))
            << card << " answer " << a << ": what it is compared against leaves the picture along "
            << (axis ? "y" : "x") << " (kept " << lo << ".." << hi << ", shown " << from << ".."
            << from + span[axis] << ")";
      }
      ++parts;
      for (int n = 0; n < std::max(1, c.answer[a - 1].arrows); ++n) {
        engine::Object* arrow = s.h.find_any(cards::arrow_name(c, a, n));
        ASSERT_NE(arrow, nullptr) << card << " answer " << a;
        const Box r = box_of(*arrow);
        EXPECT_TRUE(r[0] >= p[0] - 1 && r[1] >= p[1] - 1 && r[2] <= p[2] + 1 && r[3] <= p[3] + 1)
            << card << " answer " << a << ": its arrow reaches out of its picture";
        ++arrows;
      }
    }
    // On the card, and apart.
    for (size_t i = 0; i < pics.size(); ++i) {
      const Box& p = pics[i];
      EXPECT_TRUE(p[0] >= area[0] - 1 && p[1] >= area[1] - 1 && p[2] <= area[2] + 1 && p[3] <= area[3] + 1)
          << card << " answer " << i + 1 << " leaves the card";
      for (size_t j = i + 1; j < pics.size(); ++j) {
        const Box& q = pics[j];
        EXPECT_TRUE(p[2] <= q[0] || q[2] <= p[0] || p[3] <= q[1] || q[3] <= p[1])
            << card << ": answers " << i + 1 << " and " << j + 1 << " overlap";
      }
    }
    // On a phone the pictures take the room the card has: none could be a tenth wider, or
    // taller, about its centre, on the card, apart and within its drawing (the badge keeps its
    // size).
    for (int axis = 0; axis < 2 && desktop; ++axis) {
      std::vector<Box> wider = pics;
      for (size_t i = 0; i < wider.size(); ++i) {
        if (c.answer[i].none()) continue;
        const float grow = (wider[i][axis + 2] - wider[i][axis]) * 0.05f;
        wider[i][axis] -= grow, wider[i][axis + 2] += grow;
      }
      bool could = true;
      for (size_t i = 0; i < wider.size() && could; ++i) {
        const Box& g = wider[i];
        could = g[0] >= area[0] && g[1] >= area[1] && g[2] <= area[2] && g[3] <= area[3] &&
                std::max(g[2] - g[0], g[3] - g[1]) <= shown.drawing + 0.5f;
        for (size_t j = i + 1; j < wider.size() && could; ++j) {
          const Box& o = wider[j];
          could = g[2] <= o[0] || o[2] <= g[0] || g[3] <= o[1] || o[3] <= g[1];
        }
      }
      EXPECT_FALSE(could) << card << ": its pictures could all be a tenth " << (axis ? "taller" : "wider");
    }
    if (record) (*record)[card] = shown;
    if (desktop) {
      const auto d = desktop->find(card);
      ASSERT_NE(d, desktop->end()) << card;
      const Shown& o = d->second;
      EXPECT_TRUE(shown.drawing >= o.drawing - 0.5f &&
                  std::min(shown.w, shown.h) >= std::min(o.w, o.h) - 0.5f &&
                  shown.w * shown.h >= o.w * o.h * 0.999f)
          << card << ": pictures " << shown.w << " x " << shown.h << " drawn at " << shown.drawing
          << ", smaller than the desktop's " << o.w << " x " << o.h << " drawn at " << o.drawing;
      larger += shown.drawing > o.drawing * 1.05f || shown.w * shown.h > o.w * o.h * 1.1f;
    }
    // Unused room: a card whose pictures cover less than three quarters of it, where all of
    // them could grow a tenth about their centres and still keep apart and on the card.
    float covered = 0;
    for (const Box& p : pics) covered += (p[2] - p[0]) * (p[3] - p[1]);
    const float room = (area[2] - area[0]) * (area[3] - area[1]);
    auto grown = [](const Box& p) {
      const float gx = (p[2] - p[0]) * 0.05f, gy = (p[3] - p[1]) * 0.05f;
      return Box{p[0] - gx, p[1] - gy, p[2] + gx, p[3] + gy};
    };
    bool could_grow = true;
    for (size_t i = 0; i < pics.size() && could_grow; ++i) {
      const Box g = grown(pics[i]);
      could_grow = g[0] >= area[0] && g[1] >= area[1] && g[2] <= area[2] && g[3] <= area[3];
      for (size_t j = i + 1; j < pics.size() && could_grow; ++j) {
        const Box o = grown(pics[j]);
        could_grow = g[2] <= o[0] || o[2] <= g[0] || g[3] <= o[1] || o[3] <= g[1];
      }
    }
    EXPECT_FALSE(covered < room * 0.75f && could_grow)
        << card << ": its pictures cover " << covered / room << " of the card and could grow";
  }
}

// On a phone or tablet, used by finger, exit, previous and next stand in the same corners on
// every card, however its answers lie; on a television they follow the card's moves.
TEST(QuestionCardLayout, ButtonsKeepTheirCornersUnderTheFingers) {
  for (const bool tv : {false, true}) {
    Scene s;
    s.boot(input_mode::kTouch, 0, false);
    s.h.platform().set_runtime_platform(engine::RuntimePlatform::Android);
    globals::is_android_tv = tv ? 1 : 0;
    ASSERT_TRUE(s.h.boot({.scene = "tests"}));
    s.h.run(2.3);
    vellmira::app_2_testing* screen = s.screen();
    ASSERT_NE(screen, nullptr);
    std::set<std::array<float, 6>> places;
    for (const cards::Card& c : cards::card_table()) {
      globals::test_selected = c.test;
      screen->test_having = c.test == 15 ? 2 * c.card - 1 : c.card;
      screen->SetCorrectQuestion();
      std::array<float, 6> at{};
      int i = 0;
      for (const char* b : {"exit_btn", "previous_btn", "next_btn"}) {
        const engine::Vec2 p = engine::ui::screen_center(*s.h.find_any(b));
        at[i++] = p.x, at[i++] = p.y;
      }
      places.insert(at);
    }
    if (tv) EXPECT_GT(places.size(), 1u) << "on a television the buttons follow the cards' moves";
    else EXPECT_EQ(places.size(), 1u) << "on a phone the buttons move from card to card";
  }
}

}  // namespace
