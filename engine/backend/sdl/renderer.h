#pragma once
// Draws the scene tree with any SDL_Renderer (a window's, or a software renderer on a
// surface for tests and benchmarks).
//
// Objects are drawn in hierarchy order (a parent before its children, later siblings on top),
// active objects only. CanvasGroup alpha multiplies down the subtree. Each rect's corners come
// from the ui layout (local_to_canvas) and are mapped to pixels (canvas_to_screen), so
// rotation and scale are drawn as the layout says. Images draw their sprite or plain colour
// tinted by their colour; labels are rendered once per text version into a texture; the
// children of a ScrollView are clipped to its rect's bounds.
#include <SDL2/SDL.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/sprites.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/layout.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace engine::sdl {

class Renderer {
 public:
  // art_dir empty: <data_root>/data/art. The SDL_Renderer stays the caller's.
  explicit Renderer(SDL_Renderer* renderer, std::filesystem::path art_dir = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // A whole frame of the loaded scene: the canvas is matched to the output size, the target
  // cleared, the tree drawn, then the screen-wide overlays. Does not present.
  void draw_frame();
  // The children of root (root itself is the scene's holder and has no rect), no clearing.
  void draw_tree(const Object& root);

  struct Stats {
    int images = 0;         // quads drawn for images (placeholders included)
    int labels = 0;         // labels drawn
    int label_renders = 0;  // labels whose texture had to be made this frame
    int placeholders = 0;   // images drawn as the missing-sprite box
  };
  const Stats& stats() const { return stats_; }  // of the last draw
  SpriteStore& sprites() { return sprites_; }
  // Forgets every texture (the renderer lost them); sprites and labels are made again.
  void drop_textures();
  SDL_Renderer* sdl() const { return r_; }

  // A quad in canvas coordinates (corners bottom-left, top-left, top-right, bottom-right),
  // textured (null: plain colour) and tinted. uv = u0, v0, u1, v1 of the texture.
  void draw_quad(const std::array<Vec2, 4>& canvas_corners, SDL_Texture* tex, Color tint,
                 const float uv[4] = nullptr);

 private:
  struct LabelTexture {
    LifeWatch owner;
    unsigned version = 0;
    float pixel_scale = 0;
    SDL_Texture* texture = nullptr;
    float x0 = 0, y0 = 0, w = 0, h = 0;  // placement in the rect's top-left, y-down space
    long used = 0;
  };

  void draw_object(const Object& o, float alpha);
  void draw_image(const Object& o, const Image& img, float alpha);
  void draw_text(const Object& o, const Text& text, float alpha);
  bool render_label(const Text& text, float pixel_scale, LabelTexture& out);
  void drop_stale_labels();
  void push_clip(const Object& o);
  void pop_clip();

  SDL_Renderer* r_;
  SpriteStore sprites_;
  Stats stats_;
  long frame_ = 0;
  std::unordered_map<const Text*, LabelTexture> labels_;
  std::vector<SDL_Rect> clips_;
};

}  // namespace engine::sdl
