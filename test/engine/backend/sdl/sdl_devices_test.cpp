// Real devices into engine input: keys, mouse on a high-DPI window, touches, and a game
// controller attached through SDL's virtual joystick.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/backend/sdl/devices.h"
#include "engine/log/log.h"

using namespace engine;

namespace {

// Builds the event by hand and zeroes it first, so a test passes it straight to handle() without
// SDL's queue or a window.
SDL_Event key_event(SDL_Keycode k, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

TEST(SdlDevicesTest, KeysMapToTheEngineKeys) {
  struct Case {
    SDL_Keycode sym;
    Key key;
  } cases[] = {
      {SDLK_UP, Key::Up},         {SDLK_DOWN, Key::Down},      {SDLK_LEFT, Key::Left},
      {SDLK_RIGHT, Key::Right},   {SDLK_RETURN, Key::Return},  {SDLK_KP_ENTER, Key::Return},
      {SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Escape}, {SDLK_BACKSPACE, Key::Backspace}};
  for (auto& c : cases) {
    // Fresh objects for each case: Return and Escape are each listed twice, and a key left over
    // from one case would blur the next.
    sdl::Devices d;
    Input in;
    in.begin_frame();
    d.handle(key_event(c.sym, true), in);
    EXPECT_TRUE(in.key_down(c.key)) << SDL_GetKeyName(c.sym);
    // Ends the frame of the first press, so a key_down seen below can come from nothing but the
    // repeat event.
    in.begin_frame();
    d.handle(key_event(c.sym, true, true), in);  // auto-repeat
    // Backspace alone reports an auto-repeat as a new press, so holding it goes on deleting; the
    // other keys stay held without a second key_down.
    EXPECT_EQ(in.key_down(c.key), c.key == Key::Backspace) << SDL_GetKeyName(c.sym);
    EXPECT_TRUE(in.anything_held()) << SDL_GetKeyName(c.sym);
    // One release has to undo both the press and its repeat, or anything_held() would stay true.
    d.handle(key_event(c.sym, false), in);
    EXPECT_TRUE(in.key_up(c.key));
    EXPECT_FALSE(in.key(c.key));
    EXPECT_FALSE(in.anything_held()) << SDL_GetKeyName(c.sym);
  }
  sdl::Devices d;
  Input in;
  // A letter has no engine key in the table above, so it must pass without registering a press.
  d.handle(key_event(SDLK_a, true), in);
  EXPECT_FALSE(in.any_key_down());
  // Holding an arrow drives the axis.
  d.handle(key_event(SDLK_LEFT, true), in);
  EXPECT_EQ(in.axis("Horizontal"), -1);
}

TEST(SdlDevicesTest, MouseIsScaledToPixelsAndTouchesBecomeTouches) {
  sdl::Devices d;
  d.set_geometry(640, 360, 1280, 720);  // a high-DPI window: two pixels per window unit
  Input in;
  in.begin_frame();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 100;
  e.button.y = 50;
  d.handle(e, in);
  EXPECT_TRUE(in.pointer_pressed());
  // 1280 / 640 = 2, so the window point (100, 50) becomes pixel (200, 100).
  EXPECT_EQ(in.pointer_position(), Vec2(200, 100));
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 2;
  e.wheel.preciseY = 2;
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  d.handle(e, in);
  // The flipped direction turns the sign: 2 becomes -2.
  EXPECT_EQ(in.scroll_delta(), -2);
  // A sideways wheel, and the upright one turned with Shift held (toward the user: right).
  in.begin_frame();
  // Clearing the event also puts the wheel direction back to normal, which is 0.
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseX = 1.5f;
  d.handle(e, in);
  EXPECT_EQ(in.scroll_delta_x(), 1.5f);
  EXPECT_EQ(in.scroll_delta(), 0);
  in.begin_frame();
  e.wheel.preciseX = 0;
  e.wheel.preciseY = -1;
  // A wheel event carries no modifiers, so Shift is set in SDL's global state. It is reset right
  // after handling, or later events would still see it held.
  SDL_SetModState(KMOD_LSHIFT);
  d.handle(e, in);
  SDL_SetModState(KMOD_NONE);
  EXPECT_EQ(in.scroll_delta_x(), 1);
  EXPECT_EQ(in.scroll_delta(), 0);

  // A finger: a touch in pixels; the mouse event SDL makes from it is dropped.
  in.begin_frame();
  e = {};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 987654321;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.25f;
  d.handle(e, in);
  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = SDL_TOUCH_MOUSEID;
  e.motion.x = 1;
  e.motion.y = 1;
  d.handle(e, in);
  ASSERT_EQ(in.touches().size(), 1u);
  // The large SDL finger id comes out as the small touch id 0.
  EXPECT_EQ(in.touches()[0].id, 0);
  EXPECT_EQ(in.touches()[0].phase, Touch::Phase::Began);
  // Finger coordinates run from 0 to 1 across the window: 0.5 * 1280 = 640 and 0.25 * 720 = 180.
  EXPECT_EQ(in.touches()[0].position, Vec2(640, 180));
  // Still the place of the earlier mouse press; the motion made from the touch would have moved it
  // to (2, 2).
  EXPECT_EQ(in.pointer_position(), Vec2(200, 100));
  e = {};
  e.type = SDL_FINGERUP;
  e.tfinger.fingerId = 987654321;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.25f;
  d.handle(e, in);
  // No new frame was begun since the finger came down, so the same entry goes from Began to Ended
  // and is still listed.
  EXPECT_EQ(in.touches()[0].phase, Touch::Phase::Ended);
}

// Feeds the devices through SDL's real event queue. GoogleTest runs TearDown even when an ASSERT
// in SetUp fails, so the members start at values that are valid to tear down.
class SdlControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_log_to_stderr(false);
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // The devices member outlives TearDown, so it lets go of its controllers here, while SDL is
    // still running.
    devices.release();
    if (stick) SDL_JoystickClose(stick);
    SDL_Quit();
    set_log_to_stderr(true);
  }
  // One frame of device input.
  void frame() {
    // Begun before polling, so presses and releases found below belong to this frame; update()
    // follows once the queue is empty.
    in.begin_frame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) devices.handle(e, in);
    devices.update(in);
  }
  void axis(SDL_GameControllerAxis a, Sint16 v) {
    // SDL just stores the value; it takes effect when the joysticks are next updated, which the
    // polling in frame() does.
    SDL_JoystickSetVirtualAxis(stick, a, v);
    frame();
  }
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0);
    frame();
  }

  int index = -1;
  SDL_Joystick* stick = nullptr;
  sdl::Devices devices;
  Input in;
};

TEST_F(SdlControllerTest, StickAndDpadMoveTheAxesAndButtonsPress) {
  frame();
  ASSERT_EQ(devices.controller_count(), 1);
  EXPECT_FALSE(in.anything_held());

  axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1);
  EXPECT_TRUE(in.anything_held()) << "a pushed stick sends no more events while held";
  axis(SDL_CONTROLLER_AXIS_LEFTX, -16384);
  EXPECT_NEAR(in.axis("Horizontal"), -0.5f, 0.01f);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // a resting stick passes as it is; screens cut it
  EXPECT_NEAR(in.axis("Horizontal"), 3000 / 32767.f, 1e-4f);
  // -32768 is one step beyond the positive range, yet the result must be 1 and not 32768 / 32767.
  // SDL's Y grows downward, hence the turned sign.
  axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed away from the player: up
  EXPECT_FLOAT_EQ(in.axis("Vertical"), 1);
  axis(SDL_CONTROLLER_AXIS_LEFTY, 0);

  // The d-pad is a digital source, the stick an analog one; a pressed d-pad wins.
  axis(SDL_CONTROLLER_AXIS_LEFTY, 16384);
  button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  // The stick alone would give -0.5; the d-pad's -1 replaces it and is not added to it.
  EXPECT_EQ(in.axis("Vertical"), -1);
  EXPECT_EQ(in.key_axis("Vertical"), -1);
  EXPECT_NEAR(in.stick_axis("Vertical"), -0.5f, 0.01f);
  axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  EXPECT_EQ(in.stick_axis("Vertical"), 0);
  button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  EXPECT_EQ(in.axis("Vertical"), 0);
  // X has stood at 3000 since the resting-stick check, so it is centred before asking whether
  // anything is held.
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_FALSE(in.anything_held());

  button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(in.key_down(Key::Joy0));
  // A frame without changes: the press edge is gone while the button stays held.
  frame();
  EXPECT_FALSE(in.key_down(Key::Joy0));
  EXPECT_TRUE(in.key(Key::Joy0));
  button(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_TRUE(in.key_up(Key::Joy0));

  button(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_TRUE(in.key_down(Key::Escape));
  button(SDL_CONTROLLER_BUTTON_B, false);
}

TEST_F(SdlControllerTest, UnpluggingReleasesTheAxes) {
  frame();
  axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1);
  SDL_JoystickClose(stick);
  // Cleared so that TearDown does not close the same handle twice if an assertion below ends the
  // test.
  stick = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  frame();
  EXPECT_EQ(devices.controller_count(), 0);
  // The stick was fully pushed when it was detached; the axis must not stay at 1.
  EXPECT_EQ(in.axis("Horizontal"), 0);
  // Plugged in again, it is found again.
  index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                    SDL_CONTROLLER_BUTTON_MAX, 0);
  stick = SDL_JoystickOpen(index);
  frame();
  EXPECT_EQ(devices.controller_count(), 1);
}

}  // namespace
