/*
 * Turns SDL events and polled controller state into calls on the engine's Input. Events come one
 * at a time through handle, which translates keys, pointer, wheel and touches at once and keeps
 * the list of open pads current. update belongs after a frame's events: it reads the axes of those
 * pads, then starts or stops SDL's text input to match what the UI wants. Mouse and touch
 * positions both leave here in drawable pixels, using the sizes last given to set_geometry, and
 * the caret rectangle goes the opposite way, back to window units.
 */
#include "engine/backend/sdl/devices.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace engine::sdl {

namespace {

// Writes out only when it returns true, so a caller must not read the key after false.
bool map_key(SDL_Keycode k, Key& out) {
  switch (k) {
    case SDLK_UP: out = Key::Up; return true;
    case SDLK_DOWN: out = Key::Down; return true;
    case SDLK_LEFT: out = Key::Left; return true;
    case SDLK_RIGHT: out = Key::Right; return true;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: out = Key::Return; return true;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: out = Key::Escape; return true;
    case SDLK_BACKSPACE: out = Key::Backspace; return true;
    case SDLK_TAB: out = Key::Tab; return true;
    case SDLK_SPACE: out = Key::Space; return true;
    case SDLK_HOME: out = Key::Home; return true;
    case SDLK_END: out = Key::End; return true;
    case SDLK_DELETE: out = Key::Delete; return true;
    default: return false;
  }
}

// SDL's axis runs from -32768 to 32767, so full negative divides to just below -1 and the clamp
// brings it back to -1.
float stick(SDL_GameController* gc, SDL_GameControllerAxis axis) {
  float v = static_cast<float>(SDL_GameControllerGetAxis(gc, axis)) / 32767.f;
  return std::clamp(v, -1.f, 1.f);  // as it is: the screens apply their own dead zone
}

// Both directions held cancel to 0.
float dpad(SDL_GameController* gc, SDL_GameControllerButton neg, SDL_GameControllerButton pos) {
  return (SDL_GameControllerGetButton(gc, pos) ? 1.f : 0.f) -
         (SDL_GameControllerGetButton(gc, neg) ? 1.f : 0.f);
}

}  // namespace

Devices::~Devices() { release(); }

// Emptying the map makes a second call harmless, as when the destructor runs after an explicit
// release.
void Devices::release() {
  for (auto& [id, gc] : pads_) SDL_GameControllerClose(gc);
  pads_.clear();
}

// A size of zero leaves the previous factors in place, so sx_ and sy_ stay above zero and
// place_text_input can divide by them. A 1280 wide window with 2560 drawable pixels gives sx_ = 2,
// and a mouse x of 100 becomes 200.
void Devices::set_geometry(int window_w, int window_h, int drawable_w, int drawable_h) {
  if (window_w > 0 && window_h > 0 && drawable_w > 0 && drawable_h > 0) {
    sx_ = static_cast<float>(drawable_w) / static_cast<float>(window_w);
    sy_ = static_cast<float>(drawable_h) / static_cast<float>(window_h);
    draw_w_ = static_cast<float>(drawable_w);
    draw_h_ = static_cast<float>(drawable_h);
  }
}

void Devices::add_controller(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  SDL_GameController* gc = SDL_GameControllerOpen(device_index);
  if (!gc) {
    log(std::string("devices: cannot open controller: ") + SDL_GetError());
    return;
  }
  // The device index is only a position in SDL's current list; the instance id stays with the pad
  // while it is connected and is what the removal event carries, so it is the map's key.
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
  if (pads_.count(id)) {
    SDL_GameControllerClose(gc);  // already open (the start-up list and the add event)
    return;
  }
  pads_[id] = gc;
  const char* name = SDL_GameControllerName(gc);
  log(std::string("devices: controller attached: ") + (name ? name : "unnamed"));
}

void Devices::remove_controller(SDL_JoystickID id) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->second);
  pads_.erase(it);
  log("devices: controller detached");
}

// With ids 0 and 1 held, lifting the finger of 0 frees it and the next new finger gets 0 again.
// The id is read before the entry is erased, so the final event still carries the finger's own id.
int Devices::touch_id(SDL_FingerID finger, bool release) {
  auto it = fingers_.find(finger);
  int id;
  if (it != fingers_.end()) {
    id = it->second;
  } else {
    // The smallest number no finger holds now, so ids stay small and are reused.
    if (fingers_.size() > 32) fingers_.clear();  // releases were lost
    id = 0;
    while (
        std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == id; }))
      ++id;
    fingers_[finger] = id;
  }
  if (release) fingers_.erase(finger);
  return id;
}

void Devices::handle(const SDL_Event& e, Input& in) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Key k;
      // Ctrl+A (Cmd+A on a Mac) selects all of a text field.
      // (Its release comes with or without the modifier.)
      const bool select_all = e.key.keysym.sym == SDLK_a &&
                              (e.type == SDL_KEYUP || (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0);
      if (select_all) k = Key::SelectAll;
      else if (!map_key(e.key.keysym.sym, k)) break;
      bool down = e.type == SDL_KEYDOWN;
      if (down && e.key.repeat) {
        // Held Backspace and Delete keep deleting, and held arrows keep moving the caret of a
        // text field; other keys act once per press.
        const bool editing = ui::focused_field() && (k == Key::Left || k == Key::Right);
        if (k != Key::Backspace && k != Key::Delete && !editing) break;
        // A repeat is sent as a release and then a press, so it arrives as a new press.
        in.key_event(k, false);
      }
      in.key_event(k, down);
      break;
    }
    case SDL_TEXTINPUT: in.text_input(e.text.text); break;
    case SDL_TEXTEDITING: in.set_composition(e.edit.text); break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      in.pointer_move({static_cast<float>(e.motion.x) * sx_, static_cast<float>(e.motion.y) * sy_});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      // The position goes first, so the button acts where the click happened even if no motion
      // event came before it.
      in.pointer_move({static_cast<float>(e.button.x) * sx_, static_cast<float>(e.button.y) * sy_});
      in.pointer_button(e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
      // Undone before the Shift step, which relies on the sign: with Shift, dy = -1 and dx = 0
      // become dx = 1 and dy = 0, and only scroll_x is called.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
      // With Shift held the wheel turns sideways: toward the user goes right.
      if ((SDL_GetModState() & KMOD_SHIFT) != 0) dx -= dy, dy = 0;
      if (std::isfinite(dy) && dy != 0) in.scroll(dy);
      if (std::isfinite(dx) && dx != 0) in.scroll_x(dx);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      Touch::Phase ph = e.type == SDL_FINGERDOWN ? Touch::Phase::Began
                        : e.type == SDL_FINGERUP ? Touch::Phase::Ended
                                                 : Touch::Phase::Moved;
      int id = touch_id(e.tfinger.fingerId, e.type == SDL_FINGERUP);
      // SDL gives finger positions as fractions of the window, so they scale by the drawable size
      // and not by sx_ and sy_: 0.5 across 1280 pixels is 640.
      float x = std::clamp(e.tfinger.x, 0.f, 1.f) * draw_w_, y = std::clamp(e.tfinger.y, 0.f, 1.f) * draw_h_;
      in.touch_event(id, ph, {x, y});
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: add_controller(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Buttons held on a pad that goes away are released with it.
      if (pads_.count(e.cdevice.which)) {
        in.key_event(Key::Joy0, false);
        in.key_event(Key::Escape, false);
      }
      // Comes after the check above, which needs the pad's entry still in the map.
      remove_controller(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) in.key_event(Key::Joy0, down);
      else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) in.key_event(Key::Escape, down);
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) in.pointer_leave();
      break;
    default: break;
  }
}

void Devices::update(Input& in) {
  // The strongest push over every controller, of the d-pads and of the sticks.
  float h = 0, v = 0, dh = 0, dv = 0;
  auto stronger = [](float& out, float x) {
    // Compares sizes but keeps the sign: 0.3 and then -0.8 leaves -0.8. On a tie the earlier value
    // stays.
    if (std::fabs(x) > std::fabs(out)) out = x;
  };
  for (auto& [id, gc] : pads_) {
    stronger(dh, dpad(gc, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    stronger(dv, dpad(gc, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_UP));
    stronger(h, stick(gc, SDL_CONTROLLER_AXIS_LEFTX));
    stronger(v, -stick(gc, SDL_CONTROLLER_AXIS_LEFTY));  // SDL's y grows downward
  }
  // Set on every update, even with no pads open, so the push of an unplugged pad falls back to 0.
  in.set_pad_axis("Horizontal", h);
  in.set_pad_axis("Vertical", v);
  in.set_dpad_axis("Horizontal", dh);
  in.set_dpad_axis("Vertical", dv);

  bool want = ui::text_input_wanted();
  // The first update always calls SDL, whatever state its text input is in; later ones do so only
  // on a change.
  if (!text_known_ || want != text_on_) {
    if (want) SDL_StartTextInput();
    else SDL_StopTextInput();
    if (!want) in.set_composition("");
    text_on_ = want;
    text_known_ = true;
  }
  // The input method's candidates open by the caret of the field being edited.
  if (want) place_text_input();
}

void Devices::place_text_input() {
  InputField* f = ui::focused_field();
  Object* caret = f ? f->caret_object() : nullptr;
  if (!caret) return;
  auto cc = ui::canvas_corners(*caret);
  Vec2 tl = ui::canvas_to_screen(cc[1]), br = ui::canvas_to_screen(cc[3]);
  // Converting NaN, or a value too large for int, is undefined, so non-finite corners stop here.
  if (!std::isfinite(tl.x) || !std::isfinite(tl.y) || !std::isfinite(br.x) || !std::isfinite(br.y))
    return;
  SDL_Rect r{static_cast<int>(tl.x / sx_), static_cast<int>(tl.y / sy_), 0, 0};
  // Both edges are cut to whole window units before subtracting, so a thin caret can come out as
  // 0: with sx_ = 2, pixels 200 to 201 both give 100. The minimum of 1 keeps the rectangle from
  // being empty.
  r.w = std::max(1, static_cast<int>(br.x / sx_) - r.x);
  r.h = std::max(1, static_cast<int>(br.y / sy_) - r.y);
  // SDL is told only when the caret moves or changes size. The stored rectangle starts with zero
  // width and r.w is at least 1, so the first one always goes through.
  if (r.x == text_rect_.x && r.y == text_rect_.y && r.w == text_rect_.w && r.h == text_rect_.h)
    return;
  text_rect_ = r;
  SDL_SetTextInputRect(&r);
}

}  // namespace engine::sdl
