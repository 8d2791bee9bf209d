// The screen wipe: covering and uncovering over time and the end-of-wipe-out event.
#include "engine/transition/wipe.h"

#include <limits>

#include "test/support/ui_test_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// One wipe per test, with a 0.1 s delay ahead of a 0.5 s wipe out or a 0.25 s wipe in; finished
// counts the wipe-out events.
class Wipe : public UiFixture {
 protected:
  ScreenWipe* wipe = nullptr;
  int finished = 0;
  void SetUp() override {
    UiFixture::SetUp();
    load([&](Object& c) {
      wipe = c.add_child("wipe")->add<ScreenWipe>();
      wipe->out_duration = 0.5f;
      wipe->in_duration = 0.25f;
      wipe->delay = 0.1f;
      wipe->on_out_finished = [this] { ++finished; };
    });
    drive::frames(1);
  }
};

TEST_F(Wipe, OutCoversThenReportsOnceAfterItsDuration) {
  EXPECT_FLOAT_EQ(wipe->duration(), 0.6f);
  // A null entry in the list is tolerated and leaves the result at the 0.6 s of the real wipe.
  EXPECT_FLOAT_EQ(ScreenWipe::duration({wipe, nullptr}), 0.6f);
  wipe->prepare_out();
  EXPECT_EQ(wipe->progress(), 0);
  wipe->start_out();
  float last = 0;
  int frames = 0;
  // The limit of 200 frames ends the loop if the event never comes, so the test fails on the frame
  // count instead of hanging.
  while (finished == 0 && frames < 200) {
    drive::frames(1);
    ++frames;
    EXPECT_GE(wipe->progress(), last);
    last = wipe->progress();
    // Five frames are 0.083 s, short of the 0.1 s delay; the sixth reaches its end, so it is not
    // checked.
    if (frames <= 5) EXPECT_EQ(last, 0) << "still in its delay";
  }
  EXPECT_EQ(frames, 36);  // 0.6 s at 60 frames a second
  EXPECT_EQ(wipe->progress(), 1);
  drive::frames(30);
  EXPECT_EQ(finished, 1);  // once; the screen stays covered
  EXPECT_EQ(wipe->progress(), 1);
  EXPECT_EQ(wipe->coverage({960, 540}), 1);
}

TEST_F(Wipe, InUncoversWithoutTheOutEvent) {
  wipe->prepare_in();
  EXPECT_EQ(wipe->progress(), 1);
  wipe->start_in();
  // Ten frames are 0.167 s: the delay has passed and about 0.067 s of the 0.25 s wipe has run.
  drive::frames(10);
  EXPECT_GT(wipe->progress(), 0);
  EXPECT_LT(wipe->progress(), 1);
  // Part way, the centre is clear before the corners.
  EXPECT_LT(wipe->coverage({960, 540}), wipe->coverage({0, 0}));
  drive::frames(11);  // 0.35 s in all
  EXPECT_EQ(wipe->progress(), 0);
  EXPECT_EQ(wipe->coverage({0, 0}), 0);
  EXPECT_EQ(finished, 0);
}

TEST_F(Wipe, ZeroOrBadDurationsEndAtOnce) {
  wipe->delay = 0;
  wipe->out_duration = -1;
  wipe->start_out();  // without prepare: prepares itself
  drive::frames(1);
  EXPECT_EQ(finished, 1);
  // NaN fails every ordered comparison; the wipe must still end inside start_in(), as no frame
  // runs before the checks.
  wipe->in_duration = std::numeric_limits<float>::quiet_NaN();
  wipe->start_in();
  EXPECT_EQ(wipe->progress(), 0);
  EXPECT_FALSE(wipe->running());
}

}  // namespace
