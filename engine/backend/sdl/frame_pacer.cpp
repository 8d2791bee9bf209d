#include "engine/backend/sdl/frame_pacer.h"

#include <algorithm>

namespace engine::sdl {

int frame_rate(int asked, int display, double untouched_seconds, double since_large_change_seconds) {
  if (asked > 0) return std::clamp(asked, 1, 1000);
  const int full = std::clamp(display, 1, 1000);
  const bool idle = untouched_seconds >= kUntouchedSeconds && since_large_change_seconds >= kUntouchedSeconds;
  return idle ? std::clamp(full / 2, 1, kUntouchedRate) : full;
}

void FramePacer::attach(SDL_Window* window, SDL_Renderer* renderer, bool software, bool vsync,
                        bool never_wait) {
  window_ = window, renderer_ = renderer;
  software_ = software, vsync_ = vsync, never_wait_ = never_wait;
}

double FramePacer::wait(double now, bool art_missing) const {
  if (never_wait_) return 0;
  // There is no frame before the first to keep time with: it shows the window's first
  // picture as soon as it is drawn, with its art when that comes soon.
  if (!presented_) {
    const double left = art_missing && opened_ ? opened_at_ + kFirstArtSeconds - now : 0;
    return left > 0.0005 ? left : 0;
  }
  const int fps = frame_rate(asked_, display_, now - last_touched_, now - last_large_change_);
  // Paced here whatever the renderer says of vsync (a virtual display reports it and does not
  // wait); with vsync the present itself takes the last moments to the display's refresh.
  const double wait = last_end_ + 1.0 / fps - now - (vsync_ ? 0.002 : 0.0);
  return wait > 0.0005 ? wait : 0;
}

void FramePacer::keep(const FrameStats& stats) {
  for (const SDL_Rect& r : stats.regions) add_region(kept_, r);
  kept_pixels_ += stats.drawn_pixels;
}

bool FramePacer::present(const FrameStats& stats, int out_w, int out_h) {
  const std::vector<SDL_Rect>* regions = &stats.regions;
  long pixels = stats.drawn_pixels;
  if (!kept_.rects.empty()) {
    keep(stats);
    regions = &kept_.rects, pixels = kept_pixels_;
  }
  kept_pixels_ = 0;
  if (regions->empty() && presented_) return false;
  // The software path hands the window only the rectangles drawn again.
  const bool rects = software_ && !regions->empty() && SDL_RenderFlush(renderer_) == 0 &&
                     SDL_UpdateWindowSurfaceRects(window_, regions->data(),
                                                  static_cast<int>(regions->size())) == 0;
  if (!rects) SDL_RenderPresent(renderer_);
  kept_ = {};
  presented_ = true;
  large_ = static_cast<double>(pixels) > kSmallChangeShare * out_w * out_h;
  return true;
}

void FramePacer::ended(double now) {
  if (!opened_) opened_ = true, opened_at_ = now;
  if (large_) last_large_change_ = now;
  large_ = false;
  last_end_ = now;
}

}  // namespace engine::sdl
