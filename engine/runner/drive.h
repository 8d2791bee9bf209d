#pragma once
// Driving a headless run: stepping frames and feeding input through the same paths that the
// devices use. The scripted runner and the test harness both use these.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/types.h"
#include "engine/input/input.h"
#include "engine/object/object.h"

namespace engine::drive {

void frames(int n);
// Steps frames until that much game time has passed (rounded to whole frames).
void seconds(double s);
// Presses a key for one frame (released at the start of the next).
void key(Key k);
void hold(Key k, double s);
// Holds an axis value until changed.
void axis(std::string_view name, float value);
// Pointer moved to a screen point (pixels, origin top-left); one frame.
void move(Vec2 screen);
// At the centre of the object's rect: hover = move there (one frame); click = move, press,
// release (three frames); touch = touch begins, ends (two frames).
void hover(const Object& o);
void click(const Object& o);
void touch(const Object& o);
// Presses at `from`, goes in a straight line to `to` over `s` seconds (a step a frame) and
// lets go there: one finger while the app's input mode is touch (see set_touch_input), else
// the mouse with its button held (a frame to get there before the press).
void drag(Vec2 from, Vec2 to, double s);
// Tells drag() whether the app takes touches now; without it drags use the mouse.
void set_touch_input(std::function<bool()> is_touch);
void type(std::string_view utf8);
// First active object of that name in the loaded scene, or null.
Object* object_named(std::string_view name);

}  // namespace engine::drive
