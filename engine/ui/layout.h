#pragma once
// Rect layout: where every object's rect lies on the canvas and on the screen.
//
// The canvas is the 1920 x 1080 reference canvas scaled to fit inside the screen: the scale
// matches the screen's height on a screen wider than 16:9 and its width on a narrower one
// (4:3, portrait), and the canvas extends along the longer side, so the reference canvas is
// always whole on screen and anything anchored to the canvas edges stays in view. Canvas coordinates have their origin at the bottom
// left, y up. The top-level objects of the scene are laid out inside the whole canvas.
#include <array>

#include "engine/core/types.h"
#include "engine/object/object.h"

namespace engine::ui {

constexpr float kReferenceWidth = 1920;
constexpr float kReferenceHeight = 1080;

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine operator*(const Affine& o) const;  // this after o
  bool invert(Affine& out) const;
};

struct Canvas {
  float screen_w = 1920, screen_h = 1080;  // pixels
  float scale = 1;                         // pixels per canvas unit
  float width = 1920, height = 1080;       // canvas units
};

// Screen size in pixels; recomputes the canvas.
void set_screen_size(float w, float h);
const Canvas& canvas();

// Local size of an object's rect (canvas units), anchors and parent size included.
Vec2 rect_size(const Object& o);
// The rect in its own local space: (x_min, y_min, width, height) with the pivot at 0.
std::array<float, 4> local_rect(const Object& o);
// Transform from the object's local space to canvas coordinates.
Affine local_to_canvas(const Object& o);
// Both at once (one walk up the object's ancestors): the transform, and the local rect in `rect`.
Affine local_to_canvas(const Object& o, std::array<float, 4>& rect);
// The four corners of the rect on the canvas (bottom-left, top-left, top-right, bottom-right).
std::array<Vec2, 4> canvas_corners(const Object& o);
// Centre of the rect on the canvas and on the screen (pixels, origin top-left).
Vec2 canvas_center(const Object& o);
Vec2 canvas_to_screen(Vec2 c);
Vec2 screen_to_canvas(Vec2 s);
Vec2 screen_center(const Object& o);
// Whether a canvas point lies inside the rect (rotation and scale included); a rect of zero
// or negative size holds nothing.
bool contains(const Object& o, Vec2 canvas_point);
// World position of the pivot on the canvas, and setting it (moves anchored_position).
Vec2 world_position(const Object& o);
void set_world_position(Object& o, Vec2 canvas_point);

}  // namespace engine::ui
