#include "engine/backend/sdl/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/rects.h"
#include "engine/object/world.h"
#include "engine/ui/ui.h"

namespace engine::sdl {


Renderer::Renderer(SDL_Renderer* renderer, std::filesystem::path art_dir, std::filesystem::path cache_dir)
    : r_(nullptr),
      sprites_(nullptr, std::move(art_dir), std::move(cache_dir)),
      scene_(sprites_, labels_),
      accelerated_(sprites_),
      compositor_(accelerated_) {
  attach(renderer);
}

void Renderer::attach(SDL_Renderer* renderer) {
  r_ = renderer;
  sprites_.attach(renderer);
  SDL_RendererInfo info{};
  software_ = retained_ = r_ && SDL_GetRendererInfo(r_, &info) == 0 &&
                          (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  labels_.attach(renderer, software_);
  scene_.attach(renderer);
  accelerated_.attach(renderer);
  compositor_.attach(renderer);
  full_ = true;
}

Renderer::~Renderer() = default;

void Renderer::drop_textures() {
  labels_.drop_all();
  sprites_.reload();
  scene_.drop_textures();
  full_ = true;
  compositor_.drop_still();
}

void Renderer::prefetch_tree(const Object& root) { scene_.prefetch_tree(root); }

void Renderer::draw_frame() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r_, &w, &h) == 0 && w > 0 && h > 0) {
    const auto& cv = ui::canvas();
    if (cv.screen_w != static_cast<float>(w) || cv.screen_h != static_cast<float>(h))
      ui::set_screen_size(static_cast<float>(w), static_cast<float>(h));
  }
  // A scene loaded at once: its art, the screens shown later included, is asked for in its
  // first frame, which the wipe still covers.
  const auto& top = world().root().children();
  const Object* first = top.empty() ? nullptr : top.front().get();
  if (first != scene_first_ || (first && scene_life_.expired())) {
    scene_first_ = first;
    scene_life_ = first ? first->life() : LifeWatch{};
    Laps laps;
    prefetch_tree(world().root());
    laps.lap(prefetch_ms_);
    new_scene_ = true;
  }
  draw_tree(world().root());
}

void Renderer::draw_tree(const Object& root) {
  ++frame_;
  stats_ = {};
  stats_.prefetch_ms = std::exchange(prefetch_ms_, 0.0);
  Laps laps;  // where the frame's time goes, for the frame report
  sprites_.begin_frame();
  scene_.list(root, frame_, stats_, list_);
  laps.lap(stats_.list_ms);
  scene_.make_labels(stats_, list_);
  laps.lap(stats_.labels_ms);

  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r_, &w, &h) != 0 || w <= 0 || h <= 0) {
    w = static_cast<int>(ui::canvas().screen_w), h = static_cast<int>(ui::canvas().screen_h);
  }
  // The software compositor draws into a software renderer's own pixels where it can write
  // them; anything else is drawn through SDL.
  SDL_Surface* target = target_;
  if (!target && software_ && SDL_RenderGetWindow(r_))
    target = SDL_GetWindowSurface(SDL_RenderGetWindow(r_));
  if (!blendable_target(target) || target->w != w || target->h != h) target = nullptr;
  bool whole = full_ || w != last_w_ || h != last_h_;
  std::vector<SDL_Rect>& regions = stats_.drawn_regions;
  regions = whole ? std::vector<SDL_Rect>{} : tracker_.changed_regions(list_, w, h);
  // A target that does not keep its pixels is drawn whole, unless nothing changed at all:
  // then nothing is drawn, and the frame on screen stays right.
  if (!retained_ && !regions.empty()) whole = true;
  if (whole) regions = {SDL_Rect{0, 0, w, h}};
  else tracker_.drop_unchanged_fills(list_, regions);
  for (const SDL_Rect& r : regions) stats_.drawn_pixels += area(r);
  laps.lap(stats_.change_ms);
  if (target) {
    // The compositor laps its own steps (changes, still layers, regions).
    compositor_.draw(list_, {target, &regions, whole, retained_, frame_}, stats_);
    double lapped = 0;
    laps.lap(lapped);
  } else {
    if (whole) compositor_.forget_still();
    accelerated_.draw(list_, regions, whole, stats_);
    laps.lap(stats_.regions_ms);
  }
  RectSet presented;
  presented.rects.swap(stats_.regions);
  for (const SDL_Rect& region : regions) {
    add_region(presented, region);
    if (stats_.redrawn.w <= 0) stats_.redrawn = region;
    else SDL_UnionRect(&stats_.redrawn, &region, &stats_.redrawn);
  }
  stats_.regions.swap(presented.rects);
  stats_.quads = static_cast<int>(list_.quads.size());
  full_ = false;
  last_w_ = w, last_h_ = h;
  tracker_.keep(list_);
  sprites_.end_frame(std::exchange(new_scene_, false));
  if (frame_ % 60 == 0) labels_.drop_stale(frame_), compositor_.drop_stale(frame_);
  laps.lap(stats_.end_ms);
}

void Renderer::set_band_helpers(int helpers) { compositor_.set_band_helpers(helpers); }

}  // namespace engine::sdl
