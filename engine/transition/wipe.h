#pragma once
// The screen wipe: a full-screen night-blue cover that closes over the screen (out) and
// opens again (in). progress() is the covered amount, 0 (screen clear) to 1 (all covered);
// the renderer draws the cover over the whole screen with coverage() at each point.
//
// Use: prepare_out() then start_out() covers the screen over delay + out_duration seconds of
// game time and then calls on_out_finished once; prepare_in() (covered) then start_in()
// uncovers it over delay + in_duration.
#include <functional>
#include <vector>

#include "engine/core/types.h"
#include "engine/object/object.h"

namespace engine {

class ScreenWipe : public Behaviour {
 public:
  enum class Style {
    Circle,
    Sweep
  };  // a soft circle closing on the centre, or a sweep from the left
  Style style = Style::Circle;
  Color color = Color::rgb8(14, 20, 48);  // night blue
  float in_duration = 0.6f;               // seconds
  float out_duration = 0.6f;              // seconds
  float delay = 0;                        // seconds before either transition moves
  float softness = 0.15f;  // width of the soft edge, as a share of the screen's half diagonal
  std::function<void()> on_out_finished;

  enum class Phase { Idle, PreparedIn, In, PreparedOut, Out };
  Phase phase() const { return phase_; }
  float progress() const { return progress_; }  // covered amount 0..1
  bool running() const { return phase_ == Phase::In || phase_ == Phase::Out; }

  // The screen covered, ready to open.
  void prepare_in();
  void start_in();
  // The screen clear, ready to close.
  void prepare_out();
  void start_out();
  // Seconds the out-transition takes from start_out() to on_out_finished (delay included).
  float duration() const;
  float in_total() const;
  // The longest out-transition of a list of wipes (null entries are skipped).
  static float duration(const std::vector<ScreenWipe*>& wipes);

  // Opacity of the cover at a canvas point (0 clear .. 1 covered), for drawing.
  float coverage(Vec2 canvas_point) const;

  // Advances by dt seconds of game time (update() does it with the frame's delta).
  void advance(float dt);
  void update() override;

 private:
  Phase phase_ = Phase::Idle;
  float progress_ = 0;
  float elapsed_ = 0;
};

}  // namespace engine
