#pragma once
// Presenting and pacing the window's frames: a frame that changed nothing is not presented
// (the window keeps the last one); on the software path only the rectangles drawn again are
// handed to the window's surface; frames are paced to the rate the app asks for, else the
// display's, and half that while nobody touches a window that changes little.
#include <SDL2/SDL.h>

#include "engine/backend/sdl/draw_list.h"
#include "engine/backend/sdl/rects.h"

namespace engine::sdl {

// Frames a second for the next frame: the rate the app asks for (`asked` > 0) as it stands;
// else the display's. A window nobody has touched for kUntouchedSeconds, whose recent frames each
// changed less than kSmallChangeShare of it (drifting particles, a swinging card), goes at half
// that, at most kUntouchedRate: the same motion at the same speed, drawn half as often. Input,
// or a frame that changes much of the window, brings the full rate back at once.
constexpr double kUntouchedSeconds = 2.0, kSmallChangeShare = 0.25;
constexpr int kUntouchedRate = 30;
// The window's first frame waits this long at most for the rasters of what it shows, so that it
// shows with them rather than a display frame or more before them.
constexpr double kFirstArtSeconds = 0.05;
int frame_rate(int asked, int display, double untouched_seconds, double since_large_change_seconds);

class FramePacer {
 public:
  // The window and renderer presented with; software: the renderer draws into the window's
  // surface, whose changed rectangles are handed over; vsync: its present waits for the
  // display's refresh. never_wait: frames follow each other at once (a screenshot run).
  void attach(SDL_Window* window, SDL_Renderer* renderer, bool software, bool vsync, bool never_wait);
  // The frame rate the app asks for (0: the display's) and the display's.
  void set_rates(int asked, int display) { asked_ = asked, display_ = display; }
  // Input, or the window itself changing, at `now` (seconds): the full rate comes back.
  void touched(double now) { last_touched_ = now; }
  // How long to wait at `now` before presenting the next frame, in seconds (0: none): until a
  // frame's time after the last one ended. Before the first present, none, unless the frame
  // left a picture out for want of its raster (art_missing): it may wait for it until
  // kFirstArtSeconds after the window opened (the first ended()).
  double wait(double now, bool art_missing = false) const;
  // A drawing of the frame that is drawn again before it is presented (a raster it waited for
  // came): what it drew is presented with the next present.
  void keep(const FrameStats& stats);
  // Presents a frame drawn with those stats (and the drawings kept since the last present) on
  // an out_w x out_h target if it changed anything (or nothing was presented yet); false when
  // nothing was presented.
  bool present(const FrameStats& stats, int out_w, int out_h);
  // The frame ended at `now`, presented or not.
  void ended(double now);
  double last_end() const { return last_end_; }
  bool presented() const { return presented_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool software_ = false, vsync_ = false, never_wait_ = false;
  bool presented_ = false;
  int asked_ = 0, display_ = 60;
  double last_end_ = 0;           // end of the last frame, presented or not
  double last_touched_ = 0;       // the last event: input, or the window changing
  double last_large_change_ = 0;  // the end of the last frame that changed much of the window
  bool large_ = false;            // the frame just presented changed much of the window
  bool opened_ = false;           // ended() was called: last_end_ is a frame's end, or the opening
  double opened_at_ = 0;          // the first ended()
  RectSet kept_;                  // regions drawn by the drawings kept (keep())
  long kept_pixels_ = 0;
};

}  // namespace engine::sdl
