#pragma once
// The labels' ink for one SDL_Renderer: each label's glyph runs drawn at its pixel scale
// (fitted to their laid-out widths, with their underlines) into one texture, or on a software
// renderer into 8-bit coverage and one colour where the label has one colour (a quarter of
// the memory, blended straight into the target). Kept per label while its text, version and
// pixel scale stay the same.
#include <SDL2/SDL.h>

#include <cstddef>
#include <unordered_map>

#include "engine/backend/sdl/draw_list.h"

namespace engine {
class Text;
}

namespace engine::sdl {

class Labels {
 public:
  Labels() = default;
  ~Labels();
  Labels(const Labels&) = delete;
  Labels& operator=(const Labels&) = delete;
  // The renderer the textures are made for; software: one-colour labels kept as coverage.
  void attach(SDL_Renderer* renderer, bool software) { r_ = renderer, software_ = software; }

  // The kept ink of the text's label, noted as used in that frame (an empty entry the first
  // time), and whether it is the ink of the text as it is now at that pixel scale.
  LabelPixels& entry(const Text& text, long frame);
  static bool current(const LabelPixels& l, const Text& text, float pixel_scale);
  // Makes the label's ink at that pixel scale into l (its texture or coverage, its place in
  // the rect); false when it could not (tried again in a later frame). runs_shrunk counts the
  // runs drawn a size smaller than laid out, to keep within their widths.
  bool render(const Text& text, float pixel_scale, LabelPixels& l, int& runs_shrunk);

  // Pixel memory of the ink held, in bytes.
  size_t bytes() const;
  // Every label's ink goes (the renderer lost its textures).
  void drop_all();
  // The ink of labels unused for a while, or whose text is gone, goes.
  void drop_stale(long frame);

 private:
  struct Ink;
  void ink(const Text& text, float pixel_scale, Ink& ink, int& runs_shrunk) const;
  bool compose(const Ink& ink, int w, int h, LabelPixels& out) const;

  SDL_Renderer* r_ = nullptr;
  bool software_ = false;
  std::unordered_map<const Text*, LabelPixels> labels_;
};

// The label's ARGB texture, made from its coverage if it has none yet (null on failure).
SDL_Texture* label_texture(SDL_Renderer* renderer, LabelPixels& l);

}  // namespace engine::sdl
