// Particle sets, follow-the-pointer and the main camera's screen-to-world conversion.
#include "engine/fx/fx.h"

#include "engine/time/time.h"
#include "test/support/ui_test_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class Fx : public UiFixture {};

TEST_F(Fx, ParticlesEmitAgeAndFadeOverLife) {
  ParticleSystem* ps = nullptr;
  load([&](Object& c) {
    Object* o = c.add_child("trail");
    o->rect().anchored_position = {100, 50};
    ps = o->add<ParticleSystem>();
    ps->emission_rate = 30;
    ps->lifetime = 0.5f;
    ps->speed = 0;
    ps->start_color = {1, 0, 0, 1};
    ps->end_color = {1, 0, 0, 0};
    ps->start_size = 10;
    ps->end_size = 0;
  });
  drive::frames(20);  // a third of a second: about 10 emitted, none expired
  ASSERT_NEAR(static_cast<int>(ps->particles().size()), 10, 1);
  drive::frames(40);
  // In the steady state about rate x lifetime are alive.
  EXPECT_NEAR(static_cast<int>(ps->particles().size()), 15, 1);
  for (const Particle& p : ps->particles()) {
    EXPECT_LT(p.age, p.lifetime);
    EXPECT_NEAR(p.color.a, 1 - p.age / p.lifetime, 1e-4);
    EXPECT_NEAR(p.size, 10 * (1 - p.age / p.lifetime), 1e-3);
    EXPECT_NEAR(p.position.x, 960 + 100, 1e-3);  // emitted where the object stands
    EXPECT_NEAR(p.position.y, 540 + 50, 1e-3);
  }

  // Off with the object: cleared, and nothing runs while hidden.
  ps->object()->set_active(false);
  drive::frames(1);
  EXPECT_TRUE(ps->particles().empty());
  ps->object()->set_active(true);
  ps->emitting = false;
  drive::frames(10);
  EXPECT_TRUE(ps->particles().empty());
}

TEST_F(Fx, SeededRunsRepeat) {
  auto run = [&] {
    Random::seed(7);
    ParticleSystem* ps = nullptr;
    load([&](Object& c) {
      ps = c.add_child("sparks")->add<ParticleSystem>();
      ps->speed = 100;
      ps->speed_spread = 50;
      ps->emit_area = {40, 40};
      ps->gravity = {0, -30};
    });
    drive::frames(30);
    return ps->particles();
  };
  auto a = run();
  auto b = run();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].velocity, b[i].velocity);
  }
}

TEST_F(Fx, FollowPointerMovesItsObjectToThePointer) {
  Object* cursor = nullptr;
  FollowPointer* fp = nullptr;
  load([&](Object& c) {
    Object* holder = c.add_child("holder");
    holder->rect().scale = {2, 2, 1};  // placement is in world terms whatever the parent does
    holder->rect().anchored_position = {-300, 100};
    cursor = holder->add_child("mouse1");
    cursor->rect().depth = 10;
    fp = cursor->add<FollowPointer>();
  });
  drive::move({200, 300});
  Vec3 w = camera_screen_to_world(200, 300, 10);
  EXPECT_FLOAT_EQ(w.x, 200);
  EXPECT_FLOAT_EQ(w.y, 780);
  EXPECT_FLOAT_EQ(w.z, 10);
  Vec2 at = ui::world_position(*cursor);
  EXPECT_NEAR(at.x, 200, 1e-3);
  EXPECT_NEAR(at.y, 780, 1e-3);

  fp->enabled = false;
  drive::move({500, 500});
  EXPECT_NEAR(ui::world_position(*cursor).x, 200, 1e-3);

  // On a wider, smaller screen a pixel is more than one unit; the world matches the canvas.
  ui::set_screen_size(1280, 540);
  Vec3 s = camera_screen_to_world(1280, 0, 0);
  EXPECT_FLOAT_EQ(s.x, 2560);
  EXPECT_FLOAT_EQ(s.y, 1080);
  Vec2 back = camera_world_to_screen(s);
  EXPECT_FLOAT_EQ(back.x, 1280);
  EXPECT_FLOAT_EQ(back.y, 0);
}

}  // namespace
