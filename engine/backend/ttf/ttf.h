#pragma once
// The font library behind the text metrics and the drawn glyph runs (SDL_ttf). It needs no
// window: only the font library itself starts, on the first face opened.
#include <string>

namespace engine::ttf {

// An open face at one pixel size. Its library handle is seen only inside engine/backend
// (engine/backend/ttf/ttf_sdl.h).
struct Face;

// Null when the library cannot start (logged once) or the file does not open (last_error()).
// Hinting and kerning are off, so a run draws as wide as it was measured.
Face* open_face(const std::string& path, int pixel_size);
// Frees the face; once the library has stopped, its faces went with it and only the handle
// is freed.
void close_face(Face* face);
// Whether the library is running.
bool running();
// The library's message for the last failure.
std::string last_error();
// The faces open, and about how much memory they hold: what the heap grew by while each was
// opened (glibc; other threads allocating meanwhile make it a little off), 0 elsewhere.
struct FaceMemory {
  int faces = 0;
  long bytes = 0;
};
FaceMemory face_memory();

struct FaceMetrics {
  int ascent = 0;     // pixels above the baseline
  int descent = 0;    // pixels below the baseline, positive
  int line_skip = 0;  // baseline to baseline, pixels
};
FaceMetrics face_metrics(const Face& face);
// Horizontal advance of one code point in pixels; false when the face cannot measure it.
bool glyph_advance(const Face& face, char32_t cp, int& advance);
// Whether the face has a glyph of its own for the code point.
bool has_glyph(const Face& face, char32_t cp);
// Width in pixels of UTF-8 text drawn in one piece with the face (0 when it cannot say).
int text_width(const Face& face, const std::string& utf8);

}  // namespace engine::ttf
