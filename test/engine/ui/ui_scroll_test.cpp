// Scroll views: clamping, the two-way link with scroll bars, dragging and the wheel.
#include "test/support/ui_test_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class UiScroll : public UiFixture {
 protected:
  Object* view = nullptr;
  Object* content = nullptr;
  Object* item = nullptr;
  ScrollView* sv = nullptr;
  Scrollbar* bar = nullptr;
  std::vector<float> bar_values;

  // A 400 x 400 viewport at the screen centre with content anchored to its top.
  void build(float content_height) {
    load([&](Object& c) {
      view = c.add_child("view");
      view->rect().set_size(400, 400);
      sv = view->add<ScrollView>();
      content = view->add_child("content");
      content->rect().set_anchors({0, 1}, {1, 1});
      content->rect().pivot = {0.5f, 1};
      content->rect().size_delta = {0, content_height};
      content->add<Image>();
      item = box(*content, "item", {0, -250}, {100, 100});
      item->rect().set_anchors({0.5f, 1}, {0.5f, 1});
      Object* b = c.add_child("bar");
      b->rect().anchored_position = {250, 0};
      b->rect().set_size(20, 400);
      b->add<Image>();
      bar = b->add<Scrollbar>();
      bar->on_value_changed = [this](float v) { bar_values.push_back(v); };
      sv->content = content;
      sv->vertical_bar = bar;
    });
    drive::frames(1);  // start(): the view links the bar back to itself
  }
  float y() const { return content->rect().anchored_position.y; }
};

TEST_F(UiScroll, ContentIsClampedToItsLimits) {
  build(1000);  // 600 units of travel
  EXPECT_FLOAT_EQ(sv->vertical_value(), 1);
  struct Step {
    float by, y, value;
  } steps[] = {{300, 300, 0.5f}, {10000, 600, 0}, {-150, 450, 0.25f}, {-10000, 0, 1}};
  for (const auto& s : steps) {
    sv->scroll_by({0, s.by});
    EXPECT_NEAR(y(), s.y, 0.01) << s.by;
    EXPECT_NEAR(sv->vertical_value(), s.value, 1e-4) << s.by;
    EXPECT_NEAR(bar->value, s.value, 1e-4) << s.by;
  }
  sv->scroll_by({500, 0});  // not a horizontal view
  EXPECT_FLOAT_EQ(content->rect().anchored_position.x, 0);

  // Content moved by code beyond its limits is brought back before the frame ends.
  content->rect().anchored_position.y = 5000;
  drive::frames(1);
  EXPECT_NEAR(y(), 600, 0.01);
  EXPECT_EQ(bar->value, 0.f);  // exactly at the end, as screens compare it
  EXPECT_EQ(sv->vertical_value(), 0.f);
}

TEST_F(UiScroll, BarAndContentAreLinkedBothWays) {
  build(1000);
  bar_values.clear();
  bar->set_value(0.25f);
  EXPECT_NEAR(y(), 450, 0.01);
  EXPECT_NEAR(sv->vertical_value(), 0.25, 1e-4);
  sv->set_vertical_value(1);
  EXPECT_NEAR(y(), 0, 0.01);
  EXPECT_NEAR(bar->value, 1, 1e-4);
  sv->scroll_by({0, 60});
  EXPECT_NEAR(bar->value, 0.9, 1e-4);
  ASSERT_EQ(bar_values.size(), 3u);
  EXPECT_NEAR(bar_values.back(), 0.9, 1e-4);
  bar->set_value(-7);  // out of range: clamped
  EXPECT_FLOAT_EQ(bar->value, 0);
  EXPECT_NEAR(y(), 600, 0.01);
  EXPECT_NEAR(bar->size, 0.4, 1e-4);  // viewport over content
}

TEST_F(UiScroll, ContentSmallerThanViewportDoesNotMove) {
  build(300);
  sv->scroll_by({0, 200});
  bar->set_value(0);
  drive::frames(1);
  Vec2 p = ui::screen_center(*content);
  run_frame([&](Input& in) { in.pointer_move(p); });
  run_frame([](Input& in) { in.pointer_button(true); });
  run_frame([&](Input& in) { in.pointer_move({p.x, p.y - 150}); });
  run_frame([](Input& in) { in.pointer_button(false); });
  run_frame([&](Input& in) { in.scroll(-3); });
  EXPECT_FLOAT_EQ(y(), 0);
  EXPECT_FLOAT_EQ(sv->vertical_value(), 1);
}

TEST_F(UiScroll, DraggingScrollsAndTakesTheClickAway) {
  build(1000);
  Vec2 p = ui::screen_center(*item);
  run_frame([&](Input& in) { in.pointer_move(p); });
  run_frame([](Input& in) { in.pointer_button(true); });
  run_frame([&](Input& in) { in.pointer_move({p.x, p.y - 5}); });  // below the drag threshold
  EXPECT_FLOAT_EQ(y(), 0);
  run_frame([&](Input& in) { in.pointer_move({p.x, p.y - 120}); });  // pointer up 120 px
  EXPECT_NEAR(y(), 120, 0.01);
  run_frame([](Input& in) { in.pointer_button(false); });
  EXPECT_EQ(take(), (std::vector<std::string>{"item:enter", "item:down"}));

  // A press that does not travel is still a click.
  drive::click(*item);
  EXPECT_EQ(take(), (std::vector<std::string>{"item:down", "item:click"}));

  // The wheel scrolls the view under the pointer: toward the user goes further down.
  run_frame([](Input& in) { in.scroll(-1); });
  EXPECT_NEAR(y(), 120 + sv->wheel_step, 0.01);
}

TEST_F(UiScroll, DraggingTheBarMovesTheContent) {
  build(1000);
  Vec2 p = ui::screen_center(*bar->object());
  run_frame([&](Input& in) { in.pointer_move(p); });
  run_frame([](Input& in) { in.pointer_button(true); });
  // The handle travels 400 x (1 - 0.4) = 240 units for the whole range: 120 down is half.
  run_frame([&](Input& in) { in.pointer_move({p.x, p.y + 120}); });
  run_frame([](Input& in) { in.pointer_button(false); });
  EXPECT_NEAR(bar->value, 0.5, 1e-3);
  EXPECT_NEAR(y(), 300, 0.5);
}

TEST_F(UiScroll, WheelAndDragReachTheViewOverContentThatTakesNoHits) {
  // A text area as the screens build it: a card behind, content and its label take no hits.
  build(1000);
  content->get<Image>()->raycast_target = false;
  item->get<Image>()->raycast_target = false;
  Object* card = view->parent();
  card->add<Image>();
  listen(*card);
  drive::frames(1);
  Vec2 p = ui::screen_center(*item);
  run_frame([&](Input& in) { in.pointer_move(p); });
  run_frame([](Input& in) { in.scroll(-1); });
  EXPECT_NEAR(y(), sv->wheel_step, 0.01);
  run_frame([](Input& in) { in.pointer_button(true); });
  run_frame([&](Input& in) { in.pointer_move({p.x, p.y - 100}); });
  run_frame([](Input& in) { in.pointer_button(false); });
  EXPECT_NEAR(y(), sv->wheel_step + 100, 0.01);
  // The card behind still hears the pointer over the view, but a drag is no click of it.
  EXPECT_EQ(take(), (std::vector<std::string>{"Canvas:enter", "Canvas:down"}));
  // Outside the viewport the wheel does nothing.
  run_frame([](Input& in) { in.pointer_move({100, 100}); });
  run_frame([](Input& in) { in.scroll(-1); });
  EXPECT_NEAR(y(), sv->wheel_step + 100, 0.01);
}

TEST_F(UiScroll, TheThumbShowsTheViewportsShareAtTheValue) {
  build(1000);
  Object* thumb = bar->object()->add_child("thumb");
  thumb->add<Image>();
  bar->handle = thumb;
  // Content 1000 in a 400 viewport: the thumb is 0.4 of the bar, at the top, then lower.
  struct Step {
    float value, y0, y1;
  } steps[] = {{1, 0.6f, 1}, {0.5f, 0.3f, 0.7f}, {0, 0, 0.4f}};
  for (const auto& s : steps) {
    bar->set_value(s.value);
    drive::frames(1);
    EXPECT_NEAR(thumb->rect().anchor_min.y, s.y0, 1e-4) << s.value;
    EXPECT_NEAR(thumb->rect().anchor_max.y, s.y1, 1e-4) << s.value;
    EXPECT_FLOAT_EQ(thumb->rect().anchor_min.x, 0);
    EXPECT_FLOAT_EQ(thumb->rect().anchor_max.x, 1);
  }
  // Content that grows while the view stays put: the thumb shrinks.
  content->rect().size_delta.y = 2000;
  drive::frames(1);
  EXPECT_NEAR(thumb->rect().anchor_max.y - thumb->rect().anchor_min.y, 0.2f, 1e-4);
  // Dragging the thumb drags the bar: 80 of the 320 units it can travel.
  const float before = bar->value;
  Vec2 p = ui::screen_center(*thumb);
  run_frame([&](Input& in) { in.pointer_move(p); });
  run_frame([](Input& in) { in.pointer_button(true); });
  run_frame([&](Input& in) { in.pointer_move({p.x, p.y + 80}); });
  run_frame([](Input& in) { in.pointer_button(false); });
  EXPECT_NEAR(bar->value, before - 0.25f, 1e-3);
}

TEST_F(UiScroll, HorizontalView) {
  build(400);
  sv->vertical = false;
  sv->horizontal = true;
  content->rect().set_anchors({0, 0}, {0, 1});
  content->rect().pivot = {0, 0.5f};
  content->rect().size_delta = {1000, 0};
  drive::frames(1);
  EXPECT_FLOAT_EQ(sv->horizontal_value(), 0);
  sv->set_horizontal_value(1);
  EXPECT_NEAR(content->rect().anchored_position.x, -600, 0.01);
  sv->scroll_by({-1000, 0});
  EXPECT_NEAR(content->rect().anchored_position.x, -600, 0.01);
  sv->scroll_by({300, 0});
  EXPECT_NEAR(sv->horizontal_value(), 0.5, 1e-4);
}

// A sideways wheel scrolls the view under the pointer that scrolls sideways, to the right for
// a turn to the right; a view that scrolls only sideways also takes the upright wheel, going
// right for a turn toward the user. A view that scrolls both ways keeps each wheel to its way.
TEST_F(UiScroll, TheSidewaysWheelScrollsSideways) {
  build(1000);
  sv->horizontal = true;
  content->rect().set_anchors({0, 1}, {0, 1});
  content->rect().pivot = {0, 1};
  content->rect().size_delta = {1000, 1000};
  drive::frames(1);
  const Vec2 p = ui::screen_center(*view);
  run_frame([&](Input& in) { in.pointer_move(p); });
  auto x = [&] { return content->rect().anchored_position.x; };
  run_frame([](Input& in) { in.scroll_x(2); });
  EXPECT_NEAR(x(), -2 * sv->wheel_step, 0.01);
  EXPECT_FLOAT_EQ(y(), 0);
  run_frame([](Input& in) { in.scroll(-1); });
  EXPECT_NEAR(x(), -2 * sv->wheel_step, 0.01);
  EXPECT_NEAR(y(), sv->wheel_step, 0.01);
  sv->vertical = false;
  run_frame([](Input& in) { in.scroll(-1); });
  EXPECT_NEAR(x(), -3 * sv->wheel_step, 0.01);
  run_frame([](Input& in) { in.scroll_x(-10); });
  EXPECT_NEAR(x(), 0, 0.01);  // stopped at the left end
}

// Screens scroll through scroll_content (stick, keys) or move the content by code; the view's
// clamp takes both like the wheel and drags: content that fits stays where its anchors put
// it, content that does not stops at its ends.
TEST_F(UiScroll, EveryWayOfMovingTheContentMeetsTheSameClamp) {
  struct Case {
    float height;
    bool by_code;  // moved by code and brought back by the frame, else through scroll_content
    Vec2 by;
    Vec2 at;
  } cases[] = {
      {300, false, {0, 200}, {0, 0}},      {300, true, {0, 1200}, {0, 0}},
      {300, true, {0, -50}, {0, 0}},       {1000, false, {0, 5000}, {0, 600}},
      {1000, true, {0, 5000}, {0, 600}},   {1000, false, {0, -80}, {0, 0}},
      {1000, true, {0, -80}, {0, 0}},      {1000, false, {400, 100}, {0, 100}},
      {1000, true, {3020, 100}, {0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.height << (c.by_code ? " code " : " view ") << c.by.x << "," << c.by.y);
    build(c.height);
    if (c.by_code) content->rect().anchored_position = content->rect().anchored_position + c.by;
    else scroll_content(content, c.by);
    drive::frames(1);
    EXPECT_NEAR(content->rect().anchored_position.x, c.at.x, 0.01);
    EXPECT_NEAR(y(), c.at.y, 0.01);
  }
  // Content outside any scroll view moves freely.
  Object* loose = view->parent()->add_child("loose");
  scroll_content(loose, {30, 40});
  EXPECT_EQ(loose->rect().anchored_position, Vec2(30, 40));
}

}  // namespace
