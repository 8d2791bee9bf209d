// Pointer events: hit-testing order and blocking, enter/exit as objects come and go, touch,
// canvas groups and the current selection.
#include "engine/platform/platform.h"
#include "test/support/ui_test_fixture.h"

using namespace engine;
using uitest::UiFixture;
using Log = std::vector<std::string>;

namespace {

class UiEvents : public UiFixture {};

TEST_F(UiEvents, FullScreenImageOverButtonTakesTheClick) {
  Object *button = nullptr, *back = nullptr;
  int clicks = 0;
  load([&](Object& c) {
    button = box(c, "button", {0, 0}, {200, 80});
    button->add<Button>()->on_click.push_back([&] { ++clicks; });
    back = c.add_child("black_back");
    back->rect().stretch();
    back->add<Image>()->color = {0, 0, 0, 0};  // invisible, still blocks
  });
  drive::click(*button);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(take(), Log{});
  EXPECT_EQ(ui::hovered(), back);

  // The dimmed background gone (hidden, or not a raycast target), the button takes it.
  back->set_active(false);
  drive::click(*button);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(take(), (Log{"button:enter", "button:down", "button:click"}));

  back->set_active(true);
  back->get<Image>()->raycast_target = false;
  drive::click(*button);
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiEvents, TopmostIsLaterSiblingAndChildOverParent) {
  Object *a = nullptr, *b = nullptr, *child = nullptr;
  load([&](Object& c) {
    a = box(c, "a", {0, 0}, {400, 400});
    child = box(*a, "child", {0, 0}, {100, 100});
    b = box(c, "b", {250, 0}, {400, 400});  // overlaps a's right part, not the child
  });
  Vec2 mid{960, 540};
  EXPECT_EQ(ui::raycast(mid), child);
  EXPECT_EQ(ui::raycast({960 + 100, 540}), b);
  EXPECT_EQ(ui::raycast({960 - 150, 540}), a);
  b->set_sibling_index(0);  // b now under a
  EXPECT_EQ(ui::raycast({960 + 100, 540}), a);
}

TEST_F(UiEvents, DegenerateAndTransformedRects) {
  Object* o = nullptr;
  load([&](Object& c) { o = box(c, "o", {0, 0}, {200, 100}); });
  struct Case {
    Vec2 size;
    float rotation;
    Vec3 scale;
    Vec2 probe;
    bool hit;
  } cases[] = {
      {{200, 100}, 0, {1, 1, 1}, {960 + 90, 540}, true},
      {{200, 100}, 0, {1, 1, 1}, {960 + 110, 540}, false},
      {{0, 100}, 0, {1, 1, 1}, {960, 540}, false},
      {{-50, 100}, 0, {1, 1, 1}, {960, 540}, false},
      {{200, 100}, 90, {1, 1, 1}, {960, 540 + 90}, true},  // turned upright
      {{200, 100}, 90, {1, 1, 1}, {960 + 90, 540}, false},
      {{200, 100}, 0, {2, 2, 1}, {960 + 190, 540}, true},  // doubled
      {{200, 100}, 0, {0, 0, 1}, {960, 540}, false},       // scaled to nothing
  };
  for (const auto& k : cases) {
    o->rect().set_size(k.size.x, k.size.y);
    o->rect().rotation = k.rotation;
    o->rect().scale = k.scale;
    EXPECT_EQ(ui::raycast(k.probe) == o, k.hit)
        << k.size.x << " rot " << k.rotation << " probe " << k.probe.x << "," << k.probe.y;
  }
}

TEST_F(UiEvents, EnterExitFollowObjectsUnderAStillPointer) {
  Object *a = nullptr, *b = nullptr;
  load([&](Object& c) {
    a = box(c, "a", {0, 0}, {200, 200});
    b = box(c, "b", {0, 0}, {100, 100});
    b->set_active(false);
  });
  drive::move(center());
  EXPECT_EQ(take(), Log{"a:enter"});
  drive::frames(2);
  EXPECT_EQ(take(), Log{});

  b->set_active(true);  // appears over a
  drive::frames(1);
  EXPECT_EQ(take(), (Log{"a:exit", "b:enter"}));

  b->rect().anchored_position = {500, 0};  // moves away
  drive::frames(1);
  EXPECT_EQ(take(), (Log{"b:exit", "a:enter"}));

  b->rect().anchored_position = {0, 0};
  drive::frames(1);
  EXPECT_EQ(take(), (Log{"a:exit", "b:enter"}));
  destroy(b);  // vanishes: its handlers are gone with it, a is entered again
  drive::frames(2);
  EXPECT_EQ(take(), Log{"a:enter"});

  run_frame([](Input& in) { in.pointer_leave(); });
  EXPECT_EQ(take(), Log{"a:exit"});
}

TEST_F(UiEvents, ParentHandlersSeeEnterOfChildrenAndNearestHandlerGetsTheClick) {
  Object *panel = nullptr, *icon = nullptr, *label = nullptr;
  load([&](Object& c) {
    panel = box(c, "panel", {0, 0}, {400, 400});
    icon = box(*panel, "icon", {0, 0}, {100, 100});
    label = panel->add_child("label");  // an image without handlers
    label->rect().anchored_position = {0, 150};
    label->rect().set_size(100, 50);
    label->add<Image>();
  });
  drive::click(*icon);
  EXPECT_EQ(take(), (Log{"icon:enter", "panel:enter", "icon:down", "icon:click"}));
  drive::click(*label);  // the panel handles what its plain child receives
  EXPECT_EQ(take(), (Log{"icon:exit", "panel:down", "panel:click"}));
}

TEST_F(UiEvents, ClickNeedsReleaseOverThePressedObject) {
  Object *a = nullptr, *b = nullptr;
  load([&](Object& c) {
    a = box(c, "a", {-300, 0}, {200, 200});
    b = box(c, "b", {300, 0}, {200, 200});
  });
  Vec2 pa = ui::screen_center(*a), pb = ui::screen_center(*b);
  run_frame([&](Input& in) { in.pointer_move(pa); });
  run_frame([](Input& in) { in.pointer_button(true); });
  run_frame([&](Input& in) { in.pointer_move(pb); });
  run_frame([](Input& in) { in.pointer_button(false); });
  EXPECT_EQ(take(), (Log{"a:enter", "a:down", "a:exit", "b:enter"}));
}

TEST_F(UiEvents, TouchGivesEnterDownClickExit) {
  Object *a = nullptr, *b = nullptr;
  load([&](Object& c) {
    a = box(c, "a", {-300, 0}, {200, 200});
    b = box(c, "b", {300, 0}, {200, 200});
  });
  drive::touch(*a);
  EXPECT_EQ(take(), (Log{"a:enter", "a:down", "a:click", "a:exit"}));
  drive::frames(1);
  EXPECT_EQ(take(), Log{});

  // A tap that begins and ends within one frame is still a whole tap.
  Vec2 p = ui::screen_center(*b);
  run_frame([&](Input& in) {
    in.touch_event(3, Touch::Phase::Began, p);
    in.touch_event(3, Touch::Phase::Ended, p);
  });
  EXPECT_EQ(take(), (Log{"b:enter", "b:down", "b:click", "b:exit"}));

  // A finger lifted over another object clicks nothing.
  Vec2 q = ui::screen_center(*a);
  run_frame([&](Input& in) { in.touch_event(4, Touch::Phase::Began, q); });
  run_frame([&](Input& in) { in.touch_event(4, Touch::Phase::Moved, p); });
  run_frame([&](Input& in) { in.touch_event(4, Touch::Phase::Ended, p); });
  EXPECT_EQ(take(), (Log{"a:enter", "a:down", "a:exit", "b:enter", "b:exit"}));
}

// A finger's touch area: 7 mm is 70 pixels at 254 dots per inch. Two small buttons a and b
// with a gap of 30 between them over a backdrop that takes taps, a large neighbour c below a,
// a small d drawn after c beside it, and a plain cover drawn over the left of a's touch area.
TEST_F(UiEvents, SmallControlsTakeTouchesAroundThemAsFarAsTheirNeighboursLetThem) {
  struct Density {
    Density() { engine::platform().override_dpi(254); }
    ~Density() { engine::reset_platform(); }
  } density;
  Object *back = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *cover = nullptr;
  load([&](Object& canvas) {
    back = box(canvas, "back", {0, 0}, {1920, 1080});
    a = box(canvas, "a", {0, 0}, {30, 30});       // x 945..975, y 525..555
    b = box(canvas, "b", {60, 0}, {30, 30});      // x 1005..1035
    c = box(canvas, "c", {0, -125}, {200, 200});  // x 860..1060, y 315..515
    d = box(canvas, "d", {125, -125}, {30, 30});  // x 1070..1100, y 400..430
    cover = canvas.add_child("cover");            // x 900..940, no handlers
    cover->rect().anchored_position = {-40, 0};
    cover->rect().set_size(40, 200);
    cover->add<Image>();
  });
  struct Case {
    Vec2 at;  // canvas
    Object* finger;
    Object* mouse;
  } cases[] = {
      {{960, 540}, a, a},          // on a
      {{985, 540}, a, back},       // in the gap, nearer a
      {{1000, 540}, b, back},      // nearer b
      {{960, 572}, a, back},       // above a, within 35 of its centre
      {{960, 580}, back, back},    // past a's touch area
      {{960, 512}, c, c},          // on c's own rect: a does not reach into its neighbour
      {{960, 518}, a, back},       // between c and a
      {{1055, 415}, c, c},         // on c's rect: d, drawn over c, does not reach into it
      {{1065, 415}, d, back},      // between c and d
      {{938, 540}, cover, cover},  // nothing reaches through what covers it
      {{1100, 540}, back, back},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.at.x) + "," + std::to_string(k.at.y));
    EXPECT_EQ(ui::touch_target(k.at), k.finger);
    EXPECT_EQ(ui::raycast(k.at), k.mouse);
  }
  // The event system gives a tap by the finger to what its touch area reaches.
  const Vec2 p = screen({985, 540});
  run_frame([&](Input& in) { in.touch_event(1, Touch::Phase::Began, p); });
  run_frame([&](Input& in) { in.touch_event(1, Touch::Phase::Ended, p); });
  EXPECT_EQ(take(), (Log{"a:enter", "a:down", "a:click", "a:exit"}));
  // Without a known screen density the touch is where the finger is.
  engine::platform().override_dpi(0);
  EXPECT_EQ(ui::touch_target({985, 540}), back);
}

TEST_F(UiEvents, CanvasGroupsTurnHitsOff) {
  Object *under = nullptr, *group = nullptr, *inner = nullptr, *item = nullptr;
  load([&](Object& c) {
    under = box(c, "under", {0, 0}, {600, 600});
    group = c.add_child("group");
    group->rect().stretch();
    group->add<CanvasGroup>();
    inner = group->add_child("inner");
    inner->rect().stretch();
    inner->add<CanvasGroup>();
    item = box(*inner, "item", {0, 0}, {100, 100});
  });
  EXPECT_EQ(ui::raycast({960, 540}), item);
  auto* g = group->get<CanvasGroup>();
  auto* gi = inner->get<CanvasGroup>();
  g->interactable = false;
  EXPECT_EQ(ui::raycast({960, 540}), under);  // passes through to what lies below
  g->interactable = true;
  gi->blocks_raycasts = false;
  EXPECT_EQ(ui::raycast({960, 540}), under);
  gi->blocks_raycasts = true;
  g->alpha = 0;  // alpha alone changes nothing
  EXPECT_EQ(ui::raycast({960, 540}), item);

  // Turning a group off under a still pointer sends exit.
  drive::move(center());
  EXPECT_EQ(take(), Log{"item:enter"});
  gi->interactable = false;
  drive::frames(1);
  EXPECT_EQ(take(), (Log{"item:exit", "under:enter"}));
}

TEST_F(UiEvents, ScrollViewClipsHitsOfItsContent) {
  Object *view = nullptr, *item = nullptr;
  load([&](Object& c) {
    view = c.add_child("view");
    view->rect().set_size(400, 200);
    auto* sv = view->add<ScrollView>();
    Object* content = view->add_child("content");
    content->rect().set_size(400, 1000);
    sv->content = content;
    item = box(*content, "item", {0, 200}, {100, 100});  // above the viewport's top edge
  });
  EXPECT_EQ(ui::raycast({960, 540 + 200}), nullptr);
  item->rect().anchored_position = {0, 0};
  EXPECT_EQ(ui::raycast({960, 540}), item);
}

TEST_F(UiEvents, SelectionSetQueryAndChangingFlag) {
  Object *a = nullptr, *b = nullptr;
  load([&](Object& c) {
    a = c.add_child("a");
    b = c.add_child("b");
  });
  EXPECT_EQ(ui::current_selection(), nullptr);
  ui::set_selection(a);
  EXPECT_EQ(ui::current_selection(), a);
  EXPECT_FALSE(ui::selection_changing());
  ui::set_selection(nullptr);
  EXPECT_EQ(ui::current_selection(), nullptr);
  ui::set_selection(b);
  destroy(b);
  drive::frames(1);
  EXPECT_EQ(ui::current_selection(), nullptr);  // a destroyed selection reads as none
}

TEST_F(UiEvents, PlacementsFollowParentsAndTheScreen) {
  Object *parent = nullptr, *child = nullptr;
  load([&](Object& c) {
    parent = c.add_child("parent");
    parent->rect().set_size(200, 200);
    child = parent->add_child("child");
    child->rect().stretch();  // fills its parent
    child->add<Image>();
  });
  EXPECT_EQ(ui::raycast({960 + 150, 540}), nullptr);
  parent->rect().set_size(400, 200);  // only the parent changes
  EXPECT_EQ(ui::raycast({960 + 150, 540}), child);
  parent->rect().anchored_position = {-500, 0};
  EXPECT_EQ(ui::raycast({960 + 150, 540}), nullptr);
  EXPECT_EQ(ui::raycast({960 - 500, 540}), child);
  // Top-level objects anchored to the right follow a wider screen.
  parent->rect().set_anchors({1, 0.5f}, {1, 0.5f});
  parent->rect().anchored_position = {-100, 0};
  EXPECT_EQ(ui::raycast({1920 - 100, 540}), child);
  ui::set_screen_size(2560, 1080);
  EXPECT_EQ(ui::raycast({1920 - 100, 540}), nullptr);
  EXPECT_EQ(ui::raycast({2560 - 100, 540}), child);
}

TEST_F(UiEvents, ManyTargetsCacheFollowsTreeChanges) {
  Object* c = &load([](Object&) {});
  EXPECT_EQ(ui::raycast_target_count(), 0u);
  Object* o = c->add_child("late");
  o->add<Image>();  // adding a component to a live object is seen at once
  EXPECT_EQ(ui::raycast({960, 540}), o);
  EXPECT_EQ(ui::raycast_target_count(), 1u);
  o->set_active(false);
  EXPECT_EQ(ui::raycast({960, 540}), nullptr);
}

}  // namespace
