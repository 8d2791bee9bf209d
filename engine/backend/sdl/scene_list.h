#pragma once
// The scene walk: the visible tree as the frame's list of quads (draw_list.h), the one part of
// the drawing path that knows the kinds of component that draw.
//
// Objects are listed in hierarchy order (a parent before its children, later siblings on
// top), active objects only. CanvasGroup alpha multiplies down the subtree. Each rect's
// corners come from the ui layout (local_to_canvas) and are mapped to pixels
// (canvas_to_screen), so rotation and scale are listed as the layout says. Images list their
// sprite or plain colour tinted by their colour; labels their ink, made once per text version
// (labels.h); the children of a ScrollView are clipped to its rect's bounds; particle sets
// list their particles where they sit in the tree; a running screen wipe covers everything
// last.
#include <SDL2/SDL.h>

#include <array>
#include <string>
#include <vector>

#include "engine/backend/sdl/draw_list.h"
#include "engine/backend/sdl/labels.h"
#include "engine/backend/sdl/sprites.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/layout.h"

namespace engine {
class Image;
class Text;
class ParticleSystem;
class ScreenWipe;
}  // namespace engine

namespace engine::sdl {

class SceneList {
 public:
  SceneList(SpriteStore& sprites, Labels& labels) : sprites_(sprites), labels_(labels) {}
  ~SceneList();
  SceneList(const SceneList&) = delete;
  SceneList& operator=(const SceneList&) = delete;
  // The renderer textures are made for (the particles' soft dot).
  void attach(SDL_Renderer* renderer);

  // The frame's list of the children of root (root itself is the scene's holder and has no
  // rect) and the screen-wide overlays, every quad placed on its pixels; frame numbers the
  // labels' use. Labels whose ink is to be made are left out until make_labels().
  void list(const Object& root, long frame, FrameStats& stats, DrawList& out);
  // Makes the ink of the listed labels that changed and lists their quads where they stand.
  void make_labels(FrameStats& stats, DrawList& out);
  // Asks the sprite store for the art of every image under root, active or not, at the size
  // the current layout draws it (held in memory for active ones, on disk for the others).
  void prefetch_tree(const Object& root);
  // The textures made here go (the renderer lost them).
  void drop_textures();

  // Adds a quad in canvas coordinates (corners bottom-left, top-left, top-right,
  // bottom-right), drawn from `from` and tinted; uv = u0, v0, u1, v1. With corner colours
  // the tint is shaded across the quad (one colour per corner). Inside the current clip.
  void add_quad(QuadId id, const std::array<Vec2, 4>& canvas_corners, const Source& from,
                Color tint, const float uv[4] = nullptr, const Color* corner_colors = nullptr);
  // The same with its corners in pixels.
  void add_screen_quad(QuadId id, const std::array<SDL_FPoint, 4>& corners, const Source& from,
                       Color tint, const float uv[4] = nullptr, const Color* corner_colors = nullptr);

 private:
  // The tree as list() walks it, listed again when the tree's version changes (activity,
  // parents, order and components change only with it): each active object in drawing order,
  // the components of it that draw (by kind) and where its subtree's entries end. What may
  // change without the version (enabled flags, alphas, rects, texts) is read as it is walked.
  enum class PartKind : unsigned char { group, image, text, scroll, particles, wipe };
  struct WalkPart {
    const Component* c;
    PartKind kind;
  };
  struct WalkNode {
    const Object* o;
    unsigned parts_begin, parts_end;  // into walk_parts_
    unsigned subtree_end;             // the first entry after its subtree
  };
  void list_walk(const Object& root);
  void list_object(const Object& o);
  void add_object(size_t node, float alpha);
  void add_image(const Object& o, const Image& img, float alpha);
  // An upright image drawn from a nine-slice raster (SpriteStore::Sprite::slices) over the box
  // of those canvas corners: its nine pieces, each a quad of its own (part 1 + 3 * row + column).
  void add_sliced(const Image& img, const std::array<Vec2, 4>& canvas_corners, const Source& from,
                  Color tint);
  void add_text(const Object& o, const Text& text, float alpha);
  void add_particles(const ParticleSystem& ps, float alpha);
  void add_wipe(const ScreenWipe& wipe);
  int push_clip(const Object& o);
  SDL_Texture* soft_dot();

  // A label of the frame's list: where it is drawn and where in the list, and the pixels its
  // ink can reach (clip not applied) while its ink is not made yet.
  struct PendingLabel {
    const Text* text;
    LabelPixels* lt;
    ui::Affine m;
    float left, top, ps, alpha;
    size_t at;
    int clip;
  };
  void add_label_quad(const PendingLabel& label);
  void make_pending_labels();

  // Image, inline-sprite and particle quads: the source and tint for sprite `name` at that
  // pixel size (a plain fill for flat art, the magenta box for missing art); false while its
  // raster is being made.
  // `uv`: the part of the art drawn, when only a part of it is (see SpriteStore::get()).
  bool sprite_look(const std::string& name, float px_w, float px_h, SpriteStore::Fit fit,
                   Color& tint, Source& from, const float* uv = nullptr);
  // Where an image's sprite is drawn inside its rect (x0, y0, w, h and uv, adjusted for
  // preserve-aspect and cover images) and the pixel size and fit its raster is asked for at.
  void sprite_box(const Image& img, const ui::Affine& m, float& x0, float& y0, float& w, float& h,
                  float uv[4], float& px_w, float& px_h, SpriteStore::Fit& fit);

  SpriteStore& sprites_;
  Labels& labels_;
  SDL_Renderer* r_ = nullptr;
  // This frame's, while it is listed.
  DrawList* out_ = nullptr;
  FrameStats* stats_ = nullptr;
  long frame_ = 0;
  std::vector<WalkNode> walk_;
  std::vector<WalkPart> walk_parts_;
  const Object* walk_root_ = nullptr;
  unsigned long walk_version_ = ~0ul;
  std::vector<PendingLabel> pending_labels_;  // this frame's labels whose ink is to be made
  std::vector<int> clip_stack_;
  std::vector<const ScreenWipe*> wipes_;  // this frame's, listed over everything
  SDL_Texture* dot_ = nullptr;            // the soft dot particles without a sprite show
  unsigned dot_serial_ = 0;
};

}  // namespace engine::sdl
