/*
 * Opens SDL_ttf fonts and measures text with them, starting the library whenever a face is opened
 * while it is not running. open_face() and close_face() keep two atomic totals, the open faces and
 * the heap bytes put down to them, which face_memory() reports.
 */
#include "engine/backend/ttf/ttf.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>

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

std::atomic<int> g_faces{0};
std::atomic<long> g_face_bytes{0};

long heap_in_use() {
#ifdef __GLIBC__
  return static_cast<long>(mallinfo2().uordblks);
#else
  return 0;
#endif
}
}  // namespace

Face* open_face(const std::string& path, int pixel_size) {
  if (!ensure_library()) return nullptr;
  const long before = heap_in_use();
  TTF_Font* f = TTF_OpenFont(path.c_str(), pixel_size);
  if (!f) return nullptr;
  TTF_SetFontHinting(f, TTF_HINTING_NONE);
  TTF_SetFontKerning(f, 0);
  // Other threads may free memory while the font opens, so the difference can be negative; it then
  // counts as 0.
  const long bytes = std::max(heap_in_use() - before, 0L);
  ++g_faces;
  g_face_bytes += bytes;
  return new Face{f, bytes};
}

void close_face(Face* face) {
  if (face && face->font && TTF_WasInit()) TTF_CloseFont(face->font);
  // Takes off the very figure open_face() added, kept in the face, so the totals stay in balance.
  if (face) --g_faces, g_face_bytes -= face->bytes;
  delete face;
}

FaceMemory face_memory() { return {g_faces.load(), g_face_bytes.load()}; }

bool running() { return TTF_WasInit() != 0; }

std::string last_error() { return TTF_GetError(); }

FaceMetrics face_metrics(const Face& face) {
  // SDL_ttf gives the descent as a negative offset from the baseline: -5 becomes 5.
  return {TTF_FontAscent(face.font), -TTF_FontDescent(face.font), TTF_FontLineSkip(face.font)};
}

bool glyph_advance(const Face& face, char32_t cp, int& advance) {
  int minx, maxx, miny, maxy;
  // Set first, so advance is defined even when the call fails.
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
