#include "engine/backend/ttf/ttf.h"

#include "engine/backend/ttf/ttf_sdl.h"
#include "engine/log/log.h"

namespace engine::ttf {
namespace {
bool ensure_library() {
  if (TTF_WasInit()) return true;
  if (TTF_Init() != 0) {
    static bool logged = false;
    if (!logged) log(std::string("text: TTF_Init failed: ") + TTF_GetError());
    logged = true;
    return false;
  }
  return true;
}
}  // namespace

Face* open_face(const std::string& path, int pixel_size) {
  if (!ensure_library()) return nullptr;
  TTF_Font* f = TTF_OpenFont(path.c_str(), pixel_size);
  if (!f) return nullptr;
  TTF_SetFontHinting(f, TTF_HINTING_NONE);
  TTF_SetFontKerning(f, 0);
  return new Face{f};
}

void close_face(Face* face) {
  if (face && face->font && TTF_WasInit()) TTF_CloseFont(face->font);
  delete face;
}

bool running() { return TTF_WasInit() != 0; }

std::string last_error() { return TTF_GetError(); }

FaceMetrics face_metrics(const Face& face) {
  return {TTF_FontAscent(face.font), -TTF_FontDescent(face.font), TTF_FontLineSkip(face.font)};
}

bool glyph_advance(const Face& face, char32_t cp, int& advance) {
  int minx, maxx, miny, maxy;
  advance = 0;
  return TTF_GlyphMetrics32(face.font, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &advance) == 0;
}

bool has_glyph(const Face& face, char32_t cp) {
  return TTF_GlyphIsProvided32(face.font, static_cast<Uint32>(cp)) != 0;
}

int text_width(const Face& face, const std::string& utf8) {
  int w = 0;
  if (utf8.empty() || TTF_SizeUTF8(face.font, utf8.c_str(), &w, nullptr) != 0) return 0;
  return w;
}

}  // namespace engine::ttf
