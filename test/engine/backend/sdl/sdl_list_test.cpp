// The scene walk by itself: the tree as the frame's list of quads, in drawing order, with their
// colours, pixels and clips, and nothing of what does not show.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/sdl/draw_list.h"
#include "engine/backend/sdl/labels.h"
#include "engine/backend/sdl/scene_list.h"
#include "engine/backend/sdl/sprites.h"
#include "engine/object/object.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace sdl_list_test {
namespace {

using namespace engine;

// A plain image of that colour and canvas size at a canvas offset from its parent's centre.
Object* box(Object* parent, const std::string& name, Color c, Vec2 pos, Vec2 size) {
  Object* o = parent->add_child(name);
  o->rect().anchored_position = pos;
  o->rect().set_size(size.x, size.y);
  o->add<Image>()->color = c;
  return o;
}

bool same(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

TEST(SdlListTest, TheVisibleTreeIsListedInDrawingOrderWithItsColoursPixelsAndClips) {
  ui::set_screen_size(960, 540);  // half the canvas: 0.5 pixels a unit
  Object root{"scene root"};
  box(&root, "red", Color(1, 0, 0), {0, 0}, {200, 100});
  Object* group = root.add_child("group");
  group->add<CanvasGroup>()->alpha = 0.5f;
  box(group, "half", Color(1, 1, 1, 0.8f), {-400, 0}, {100, 100});
  box(&root, "hidden", Color(1, 1, 1), {0, 0}, {100, 100})->set_active(false);
  box(&root, "disabled", Color(1, 1, 1), {0, 0}, {100, 100})->get<Image>()->enabled = false;
  box(&root, "clear", Color(1, 1, 1, 0), {0, 0}, {100, 100});
  Object* view = box(&root, "view", Color(0, 0, 1), {0, 200}, {400, 200});
  view->add<ScrollView>();
  box(view, "content", Color(0, 1, 0), {0, 0}, {800, 800});
  box(&root, "after", Color(1, 1, 0), {400, 0}, {100, 100})->rect().rotation = 30;

  sdl::SpriteStore sprites(nullptr);
  sdl::Labels labels;
  sdl::SceneList scene(sprites, labels);
  sdl::FrameStats stats;
  sdl::DrawList list;
  scene.list(root, 1, stats, list);
  scene.make_labels(stats, list);

  struct Want {
    std::string what;
    SDL_Color color;
    bool upright;
    SDL_Rect at;  // upright ones
    int clip;
  } want[] = {
      {"red", {255, 0, 0, 255}, true, {430, 245, 100, 50}, -1},
      {"half", {255, 255, 255, 102}, true, {255, 245, 50, 50}, -1},  // 0.8 x the group's 0.5
      {"view", {0, 0, 255, 255}, true, {380, 120, 200, 100}, -1},
      {"content", {0, 255, 0, 255}, true, {280, -30, 400, 400}, 0},
      {"after", {255, 255, 0, 255}, false, {}, -1},
  };
  ASSERT_EQ(list.quads.size(), std::size(want));
  EXPECT_EQ(stats.images, static_cast<int>(std::size(want)));
  for (size_t i = 0; i < std::size(want); ++i) {
    const sdl::Quad& q = list.quads[i];
    const Want& w = want[i];
    EXPECT_EQ(q.color.r, w.color.r) << w.what;
    EXPECT_EQ(q.color.g, w.color.g) << w.what;
    EXPECT_EQ(q.color.b, w.color.b) << w.what;
    EXPECT_EQ(q.color.a, w.color.a) << w.what;
    EXPECT_EQ(q.upright, w.upright) << w.what;
    EXPECT_EQ(q.clip, w.clip) << w.what;
    if (w.upright)
      EXPECT_TRUE(same(q.at, w.at))
          << w.what << ": " << q.at.x << "," << q.at.y << " " << q.at.w << "x" << q.at.h;
  }
  // The clip is the view's rect, and what it clips keeps within it.
  ASSERT_EQ(list.clips.size(), 1u);
  EXPECT_TRUE(same(list.clip(0), {380, 120, 200, 100}));
  SDL_Rect in;
  EXPECT_TRUE(SDL_IntersectRect(&list.quads[3].bounds, &list.clip(0), &in) &&
              same(in, list.quads[3].bounds));
  // Each quad stands for the same thing in the next frame's list.
  sdl::DrawList next;
  scene.list(root, 2, stats, next);
  ASSERT_EQ(next.quads.size(), list.quads.size());
  for (size_t i = 0; i < list.quads.size(); ++i)
    EXPECT_TRUE(next.quads[i].id == list.quads[i].id) << i;
}

}  // namespace
}  // namespace sdl_list_test
