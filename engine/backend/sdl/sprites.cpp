#include "engine/backend/sdl/sprites.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>
#include <vector>

#include "engine/log/log.h"
#include "engine/platform/paths.h"

namespace engine::sdl {

namespace fs = std::filesystem;

namespace {
constexpr int kMaxRaster = 4096;
// An SVG drawn this much larger than its raster is rasterised again.
constexpr float kRegrow = 1.5f;

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int clamp_px(float v) {
  if (!(v >= 1)) return 1;
  return std::min(kMaxRaster, static_cast<int>(std::ceil(v)));
}
}  // namespace

unsigned new_texture_serial() {
  static unsigned serial = 0;
  return ++serial;
}

SpriteStore::SpriteStore(SDL_Renderer* renderer, fs::path art_dir)
    : renderer_(renderer), art_dir_(std::move(art_dir)) {}

SpriteStore::~SpriteStore() {
  end_frame();
  for (auto& [name, e] : entries_)
    if (e.sprite.texture) SDL_DestroyTexture(e.sprite.texture);
}

void SpriteStore::end_frame() {
  for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
  retired_.clear();
}

void SpriteStore::reload() {
  end_frame();
  for (auto& [name, e] : entries_)
    if (e.sprite.texture) SDL_DestroyTexture(e.sprite.texture);
  entries_.clear();
  index_.clear();
  indexed_ = false;
}

void SpriteStore::build_index() {
  indexed_ = true;
  fs::path dir = art_dir_.empty() ? data_root() / "data" / "art" : art_dir_;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    log("sprites: no art folder at " + dir.string());
    return;
  }
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = lower(it->path().extension().string());
    if (ext == ".png" || ext == ".svg") files.push_back(it->path());
  }
  // Sorted, so a stem present twice always resolves to the same file; PNG sorts before SVG.
  std::sort(files.begin(), files.end());
  for (auto& p : files) index_.emplace(p.stem().string(), p.string());
}

bool SpriteStore::known(const std::string& name) {
  if (!indexed_) build_index();
  return index_.count(name) > 0;
}

void SpriteStore::note_missing(const std::string& name, const std::string& why) {
  if (!logged_.insert(name).second) return;
  missing_order_.push_back(name);
  log("sprites: cannot draw '" + name + "': " + why);
}

bool SpriteStore::load(Entry& e, float want_w, float want_h) {
  SDL_Surface* surf = nullptr;
  if (e.svg) {
    // Rasterise with the width that covers the wanted size at the art's own aspect.
    int w = clamp_px(std::max(want_w, want_h * e.sprite.aspect));
    if (SDL_RWops* rw = SDL_RWFromFile(e.path.c_str(), "rb")) {
      surf = IMG_LoadSizedSVG_RW(rw, w, 0);
      SDL_RWclose(rw);
    }
  } else {
    surf = IMG_Load(e.path.c_str());
  }
  if (!surf) return false;
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surf);
  int sw = surf->w, sh = surf->h;
  SDL_FreeSurface(surf);
  if (!tex) return false;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  if (e.sprite.texture) retired_.push_back(e.sprite.texture);
  e.sprite.texture = tex;
  e.sprite.serial = new_texture_serial();
  e.sprite.w = sw;
  e.sprite.h = sh;
  e.sprite.aspect = sh > 0 ? static_cast<float>(sw) / static_cast<float>(sh) : 1.f;
  return true;
}

const SpriteStore::Sprite* SpriteStore::get(const std::string& name, float want_w, float want_h) {
  if (name.empty()) return nullptr;
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    if (!indexed_) build_index();
    Entry e;
    auto f = index_.find(name);
    if (f == index_.end()) {
      e.failed = true;
      note_missing(name, "no PNG or SVG of that name under the art folder");
    } else {
      e.path = f->second;
      e.svg = lower(fs::path(e.path).extension().string()) == ".svg";
      if (!load(e, want_w, want_h)) {
        e.failed = true;
        note_missing(name, std::string("cannot load ") + e.path + ": " + IMG_GetError());
      }
    }
    it = entries_.emplace(name, std::move(e)).first;
  } else if (!it->second.failed && it->second.svg) {
    Entry& e = it->second;
    float need = std::min<float>(kMaxRaster, std::max(want_w, want_h * e.sprite.aspect));
    if (need > static_cast<float>(e.sprite.w) * kRegrow) load(e, need, 0);
  }
  return it->second.failed ? nullptr : &it->second.sprite;
}

}  // namespace engine::sdl
