#pragma once
// Scene-building helpers shared by every scene builder: objects with a rect, image, label,
// text code, button and pointer handlers in one call, and the colours of the visual
// language (night-blue backgrounds, warm gold and red accents, cream text).
//
//   auto* canvas = kit::canvas(root);                       // "Canvas", stretched
//   auto* panel  = kit::image_object(*canvas, "Panel", {0, 0}, {800, 500}, kit::kPanel);
//   auto* title  = kit::code_label(*panel, "Title", {0, 200}, {700, 60}, "200|8", 44);
//   auto* ok     = kit::button(*panel, "Button_OK", {0, -180}, {260, 80}, "201|7", 36);
//   kit::on_pointer(*ok, {.enter = [c]{...}, .exit = ..., .click = ..., .down = ...});
//   auto* snd    = kit::sound(*panel, "sound_ok", "ok");
#include <functional>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/language.h"
#include "src/core/music.h"

namespace vellmira::scenes::kit {

using engine::Color;
using engine::Vec2;

// ---- Colours ----
inline constexpr Color kNight = Color::rgb8(10, 16, 36);         // scene background
inline constexpr Color kNightLight = Color::rgb8(32, 46, 94);    // panels on the background
inline constexpr Color kPanel = Color::rgb8(28, 38, 76, 240);    // boxes and cards
inline constexpr Color kGold = Color::rgb8(226, 176, 74);        // accents, highlighted items
inline constexpr Color kGoldLight = Color::rgb8(246, 214, 140);  // selected state
inline constexpr Color kRed = Color::rgb8(196, 58, 52);          // warnings, pressed state
inline constexpr Color kRedLight = Color::rgb8(240, 118, 100);   // warning text on dark
inline constexpr Color kCream = Color::rgb8(246, 236, 214);      // text on dark
inline constexpr Color kInk = Color::rgb8(24, 20, 30);           // text on light
inline constexpr Color kDim = Color{0, 0, 0, 0.6f};              // modal background
inline constexpr Color kClear = Color{0, 0, 0, 0};
// Untinted: art that carries its own colours (backgrounds, card plates, hands, pictures).
inline constexpr Color kArt = Color::rgb8(255, 255, 255);
// An opaque plate for boxes that lie over text (the tint of the white "panel" art).
inline constexpr Color kPanelSolid = Color::rgb8(24, 34, 70);
// Button colour set (normal, selected, pressed, deactivated).
inline constexpr Color kButtonNormal = Color::rgb8(255, 255, 255);
inline constexpr Color kButtonSelected = kGoldLight;
inline constexpr Color kButtonPressed = kRed;
inline constexpr Color kButtonDeactivated = Color::rgb8(120, 120, 130);

// ---- Objects ----
// A child with a centred rect at pos (canvas units, relative to the parent's centre).
engine::Object* node(engine::Object& parent, std::string name, Vec2 pos = {}, Vec2 size = {100, 100});
// A child whose rect fills the parent.
engine::Object* stretched(engine::Object& parent, std::string name);
// The scene's canvas: a stretched top-level object named "Canvas".
engine::Object* canvas(engine::Object& root, std::string name = "Canvas");

// ---- Components ----
engine::Image* image(engine::Object& o, Color c = kButtonNormal, std::string sprite = "",
                     bool raycast_target = true);
engine::Text* label(engine::Object& o, std::string text, float font_size = 36, Color c = kCream,
                    engine::TextAlignment align = engine::TextAlignment::middle_center);
// Lets the label's text shrink from its font size down to `smallest` where it would not fit.
void shrink_to_fit(engine::Text& label, float smallest);
// A text resolver on o with that code (resolves when the object is created).
languageSet* text_code(engine::Object& o, std::string code,
                       languageSet::enumPopupType kind = languageSet::enumPopupType::InterfaceText);

struct PointerFns {
  std::function<void()> enter{}, exit{}, click{}, down{};
};
engine::PointerHandlers* on_pointer(engine::Object& o, PointerFns fns);
engine::AudioSource* sound(engine::Object& parent, std::string name, std::string clip,
                           bool loop = false, float volume = 1);
// The scene's background music: an object "Music" under root playing that clip in a loop.
music* scene_music(engine::Object& root, std::string clip);

// ---- Combined ----
// A button drawn at a scale below 1 (so that the larger size classes can enlarge it), with an
// icon beside (or above) its label; the label shrinks to fit down to 0.6 of its font.
struct ScaledLook {
  float scale = 0.35f;
  float font = 80;
  bool icon_above = false;
};
engine::Object* image_object(engine::Object& parent, std::string name, Vec2 pos, Vec2 size,
                             Color c = kButtonNormal, std::string sprite = "");
// A full-parent, raycast-blocking image (background or modal dim); background art set on it
// covers the parent at its own proportions.
engine::Object* backdrop(engine::Object& parent, std::string name, Color c);
// The crescent of the night sky over a background, at a place of the reference canvas, which
// every window shows whole: so it stays clear of the controls and of the window's edges
// whatever the window's shape (the background itself is cut to the shape).
engine::Object* moon(engine::Object& parent, Vec2 pos);
// A gold frame on a box of any size: a strong line "edge" along the top edge and thin lines
// along the other three, drawn over the box's own colour.
void gold_frame(engine::Object& box);
// A scroll bar of the view: a track image at pos with its thumb "Handle", linked both ways
// with the view along its axis (vertical unless horizontal is set).
engine::Scrollbar* scrollbar(engine::Object& parent, std::string name, Vec2 pos, Vec2 size,
                             engine::ScrollView& view, bool horizontal = false);
// A label with fixed text.
engine::Object* text_object(engine::Object& parent, std::string name, Vec2 pos, Vec2 size,
                            std::string text, float font_size = 36, Color c = kCream,
                            engine::TextAlignment align = engine::TextAlignment::middle_center);
// A label whose text comes from a text code (languageSet next to the label).
engine::Object* code_label(engine::Object& parent, std::string name, Vec2 pos, Vec2 size,
                           std::string code, float font_size = 36, Color c = kCream,
                           engine::TextAlignment align = engine::TextAlignment::middle_center);
// A button: image (colour kButtonNormal, sprite optional), Button component, a child label
// "Text" with the code (none when the code is empty) and, when given, pointer handlers.
engine::Object* icon_button(engine::Object& parent, std::string name, Vec2 size, std::string code,
                            std::string icon, PointerFns fns, ScaledLook look = {});
engine::Object* button(engine::Object& parent, std::string name, Vec2 pos, Vec2 size,
                       std::string code = "", float font_size = 36, PointerFns fns = {},
                       std::string sprite = "");

}  // namespace vellmira::scenes::kit
