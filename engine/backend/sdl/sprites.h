#pragma once
// Sprite textures for one SDL_Renderer: names are file stems found anywhere under the art
// folder (data/art/ by default), PNG or SVG, each loaded once. SVG art is rasterised at the
// size it is drawn at (and again, larger, only when it is later drawn much larger).
#include <SDL2/SDL.h>

#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine::sdl {

// A number never handed out before: textures carry one, so a texture made again (even at a
// recycled address) reads as changed.
unsigned new_texture_serial();

class SpriteStore {
 public:
  // art_dir empty: <data_root>/data/art.
  explicit SpriteStore(SDL_Renderer* renderer, std::filesystem::path art_dir = {});
  ~SpriteStore();
  SpriteStore(const SpriteStore&) = delete;
  SpriteStore& operator=(const SpriteStore&) = delete;

  struct Sprite {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;      // texture pixels
    float aspect = 1;      // natural width / height
    unsigned serial = 0;   // new for every texture made, so a redrawn raster reads as changed
  };

  // The sprite for drawing at about want_w x want_h pixels, or null when the name has no
  // file or the file cannot be read (logged once per name).
  const Sprite* get(const std::string& name, float want_w, float want_h);
  // Whether a file of that stem exists under the art folder.
  bool known(const std::string& name);
  // Names that were asked for and could not be drawn, in the order first asked.
  const std::vector<std::string>& missing() const { return missing_order_; }
  // Drops every texture and rebuilds the name index on next use (art changed on disk).
  void reload();
  // Frees the textures replaced by larger rasters during the frame just drawn (items listed
  // earlier in that frame still drew with them).
  void end_frame();

 private:
  struct Entry {
    Sprite sprite;
    bool svg = false;
    bool failed = false;
    std::string path;
  };
  void build_index();
  bool load(Entry& e, float want_w, float want_h);
  void note_missing(const std::string& name, const std::string& why);

  SDL_Renderer* renderer_;
  std::filesystem::path art_dir_;
  bool indexed_ = false;
  std::unordered_map<std::string, std::string> index_;  // stem -> path
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_set<std::string> logged_;
  std::vector<SDL_Texture*> retired_;
  std::vector<std::string> missing_order_;
};

}  // namespace engine::sdl
