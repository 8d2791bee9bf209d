// Axes and keys as a screen reads them in update(), fed through the harness helpers.
#include "test/support/ui_test_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// Records what a screen would read each frame.
class Probe : public Behaviour {
 public:
  // One entry per update(), so the sizes count frames and back() is the latest frame's reading.
  std::vector<float> h, v;
  int confirms = 0, backs = 0;
  void update() override {
    const Input& in = input();
    h.push_back(in.axis("Horizontal"));
    v.push_back(in.axis("Vertical"));
    // Both keys going down in the same frame count as one confirm.
    if (in.key_down(Key::Return) || in.key_down(Key::Joy0)) ++confirms;
    if (in.key_down(Key::Escape)) ++backs;
  }
};

class UiAxes : public UiFixture {
 protected:
  Probe* probe = nullptr;
  void SetUp() override {
    UiFixture::SetUp();
    load([&](Object& c) { probe = c.add<Probe>(); });
    drive::frames(1);
    // Drops the readings taken during setup, so that a test's sample count covers its own frames
    // only.
    probe->h.clear(), probe->v.clear();
  }
};

TEST_F(UiAxes, ArrowKeysGiveFullDeflectionWhileHeld) {
  drive::hold(Key::Right, 0.5);  // 30 frames
  ASSERT_EQ(probe->h.size(), 30u);
  for (float x : probe->h) EXPECT_EQ(x, 1);
  drive::frames(1);
  EXPECT_EQ(probe->h.back(), 0);
  run_frame([](Input& in) {
    in.key_event(Key::Up, true);
    in.key_event(Key::Down, true);
    in.key_event(Key::Left, true);
  });
  EXPECT_EQ(probe->v.back(), 0);  // both ways at once cancel
  EXPECT_EQ(probe->h.back(), -1);
}

TEST_F(UiAxes, StickValuesPassThroughClampedAndKeysWinWhenLarger) {
  struct Case {
    float stick;
    // Values beyond 1 in either direction are clamped, as 1.7 to 1 and -4 to -1, while 0.1 arrives
    // unchanged: no dead zone swallows it.
    float want;
  } cases[] = {{0.5f, 0.5f}, {-0.3f, -0.3f}, {1.7f, 1}, {-4, -1}, {0.1f, 0.1f}};
  for (auto k : cases) {
    drive::axis("Vertical", k.stick);
    drive::frames(1);
    EXPECT_FLOAT_EQ(probe->v.back(), k.want) << k.stick;
  }
  drive::axis("Horizontal", 0.4f);
  drive::frames(1);
  EXPECT_FLOAT_EQ(probe->h.back(), 0.4f);
  // The larger magnitude wins and the two are not added: -1 against 0.4 reads -1, not -0.6.
  run_frame([](Input& in) { in.key_event(Key::Left, true); });
  EXPECT_FLOAT_EQ(probe->h.back(), -1);
  run_frame([](Input& in) { in.key_event(Key::Left, false); });
  EXPECT_FLOAT_EQ(probe->h.back(), 0.4f);  // the stick is still held
  // A stick value stays until it is set again, so both axes are returned to zero explicitly.
  drive::axis("Horizontal", 0);
  drive::axis("Vertical", 0);
  drive::frames(1);
  EXPECT_EQ(probe->h.back(), 0);
  EXPECT_EQ(probe->v.back(), 0);
}

TEST_F(UiAxes, KeyDownLastsOneFrame) {
  drive::key(Key::Return);
  drive::key(Key::Joy0);
  // Escape stays down for 30 frames yet adds one to backs, since key_down() is true only in the
  // frame of the press.
  drive::hold(Key::Escape, 0.5);
  drive::frames(3);
  EXPECT_EQ(probe->confirms, 2);
  EXPECT_EQ(probe->backs, 1);
  Key k;
  EXPECT_TRUE(parse_key("back", k));
  EXPECT_EQ(k, Key::Escape);
  EXPECT_FALSE(parse_key("Return ", k));
}

TEST_F(UiAxes, FingersThatNeverLiftDoNotPileUp) {
  run_frame([](Input& in) {
    // A thousand different ids begin and none ends. The list stays within 16 and still starts with
    // id 0, so the earliest finger is not pushed out by later ones.
    for (int id = 0; id < 1000; ++id) in.touch_event(id, Touch::Phase::Began, {10, 10});
  });
  EXPECT_LE(input().touches().size(), 16u);
  EXPECT_EQ(input().touches().front().id, 0);
}

}  // namespace
