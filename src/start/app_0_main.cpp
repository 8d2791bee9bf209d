// The main menu: creation and layout, labels and neon light, highlight and navigation,
// cursor trails, the actions of the items and the quit question. The player-count panel is
// in app_0_main_players.cpp.
#include "src/start/app_0_main.h"

#include <cmath>
#include <utility>

#include "engine/anim/tween.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/hooks.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/nav_graph.h"
#include "src/core/palette.h"
#include "src/core/popup.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/core/transitions.h"
#include "src/readings/functions_testing.h"
#include "src/readings/names.h"
#include "src/readings/results.h"
#include "src/start/date_picker.h"
#include "src/start/karteles.h"
#include "src/start/settings_panel.h"
#include "src/start/trophies.h"

namespace vellmira {

using engine::Color;
using engine::Vec3;

namespace {

// The navigation graphs (joystick mode). The main items, player-count panel closed:
// kTrophiesOrMenu leads to item 7 with trophies, else 8; kTrophiesOrPlayers to item 7 with
// trophies, else 1.
constexpr int kTrophiesOrMenu = -1;
constexpr int kTrophiesOrPlayers = -2;
// A target of 0 means there is no move that way, so the highlight stays put. The negative targets
// are placeholders rather than items, and myTouchJoystick() turns them into 7, 8 or 1 before it
// highlights anything.
constexpr nav::Node kMainGraph[] = {
    // item, {up, down, left, right}
    {1, {6, 2, kTrophiesOrMenu, 0}},     // set players
    {2, {1, 3, kTrophiesOrMenu, 0}},     // palm lines
    {3, {2, 4, kTrophiesOrMenu, 0}},     // palm fingers
    {4, {3, 5, kTrophiesOrMenu, 0}},     // palm extras
    {5, {4, 0, kTrophiesOrMenu, 0}},     // results
    {6, {0, 1, kTrophiesOrMenu, 0}},     // profile card
    {7, {8, 1, 0, 1}},                   // trophies
    {8, {0, kTrophiesOrPlayers, 0, 1}},  // side menu
};
// The placeholders are passed along because they have no row of their own in the table.
static_assert(nav::targets_exist(kMainGraph, {kTrophiesOrMenu, kTrophiesOrPlayers}));
// The player-count panel's counts 1..5, a column; left and right close the panel.
constexpr nav::Node kPlayersGraph[] = {
    {1, {0, 2, 0, 0}}, {2, {1, 3, 0, 0}}, {3, {2, 4, 0, 0}}, {4, {3, 5, 0, 0}}, {5, {4, 0, 0, 0}},
};
static_assert(nav::targets_exist(kPlayersGraph));

// Confirm actions of items 1..8.
using Action = void (app_0_main::*)();
// Indexed directly by item number, with slot 0 empty because items count from 1. The entry is
// called without a null check, so myTouchJoystick() must first reject anything outside 1..8.
constexpr Action kConfirm[9] = {
    nullptr,
    &app_0_main::ClickSetPlayers,
    &app_0_main::ClickPalmLines,
    &app_0_main::ClickPalmFingers,
    &app_0_main::ClickPalmExtras,
    &app_0_main::ClickResults,
    &app_0_main::ClickKarteles,
    &app_0_main::ClickTrophies,
    &app_0_main::ClickMenu,
};

// Animator triggers of the five main buttons.
constexpr const char* kClickTrigger[6] = {
    "", "buttons_click1", "buttons_click2", "buttons_click3", "buttons_click4", "buttons_click5"};

// The calls of the folders below (the results panel, the message box) into the main menu.
void install_hooks() {
  // The lambdas capture nothing and receive the menu as an argument, so no hook holds on to a
  // particular instance and setting them again at the next awake() is harmless.
  hooks::main_menu_of.set(
      [](engine::Object& game) { return engine::Handle<app_0_main>(game.get<app_0_main>()); });
  hooks::main_menu::SetCursorPosition.set([](app_0_main& m, Vec3 p) { m.SetCursorPosition(p); });
  hooks::main_menu::MousePositionOut.set([](app_0_main& m) { m.MousePositionOut(); });
  hooks::main_menu::ChooseButton.set([](app_0_main& m, int which) { m.ChooseButton(which); });
  hooks::main_menu::Event_LoseJoystickTrails.set([](app_0_main& m) { m.Event_LoseJoystickTrails(); });
  hooks::main_menu::ReturnFromResults.set([](app_0_main& m) { m.ReturnFromResults(); });
  hooks::main_menu::GetKartelaName.set([](const app_0_main& m) { return m.GetKartelaName(); });
}

}  // namespace

// ---------------------------------------------------------------- small helpers

void app_0_main::play(const H<engine::AudioSource>& s) const { play_if_sound_on(s); }

void app_0_main::trigger(const char* name) const {
  if (theanimator) theanimator->set_trigger(name);
}

void app_0_main::color_card(Color c) {
  tint(louraki_img, c);
  tint(carta_img, c);
}

// Repaints all five buttons, so an earlier highlight disappears when another one is pressed: with
// 3 pressed, button 3 gets but_pressed and 1, 2, 4 and 5 go back to but_normal.
void app_0_main::color_main_buttons(int pressed) {
  for (int i = 1; i <= 5; ++i) tint(button_img[i], i == pressed ? but_pressed : but_normal);
}

void app_0_main::color_item(int item, bool selected) {
  if (item >= 1 && item <= 5) tint(button_img[item], selected ? but_selected : but_normal);
  else if (item == 6) color_card(selected ? carta_selected : carta_normal);
  else if (item == 7) tint(sidetrophies_img, selected ? side_selected : side_normal);
  else if (item == 8) tint(sidemenu_img, selected ? side_selected : side_normal);
}

// Gives the screen position of an item's spot, with 0 for the parking spot. For an unknown item or
// a spot that is not set it returns the current cursor_position, so a caller that assigns the
// result leaves the cursor where it was.
Vec3 app_0_main::spot_of(int item) const {
  H<engine::Object> spot;
  if (item == 0) spot = mouse_out_spot;
  else if (item >= 1 && item <= 5) spot = button_spot[item];
  else if (item == 6) spot = carta_spot;
  else if (item == 7) spot = sidetrophies_spot;
  else if (item == 8) spot = sidemenu_spot;
  if (!spot) return cursor_position;
  engine::Vec2 s = engine::ui::screen_center(*spot);
  return {s.x, s.y, 10};
}

// With follow on, the FollowPointer components drive the trails; with it off they only become
// visible, and in joystick mode cursor_step() moves them. Running both at once would make them
// pull the trails in two directions.
void app_0_main::show_trails(bool follow) {
  show(mouse1, true);
  show(mouse2, true);
  if (mousefollow1) mousefollow1->enabled = follow;
  if (mousefollow2) mousefollow2->enabled = follow;
}

void app_0_main::hide_trails() {
  show(mouse1, false);
  show(mouse2, false);
  if (mousefollow1) mousefollow1->enabled = false;
  if (mousefollow2) mousefollow2->enabled = false;
}

void app_0_main::show_background(bool on) {
  show(particles_back_low, on);
  show(obj_logo, on);
  show(obj_main_buttons, on);
  show(obj_side_buttons, on);
  show(profile_hanging, on);
}

// Leaves the cover switched on when the fade ends, so a caller that fades to clear must deactivate
// it afterwards. Without a cover, done runs at once inside this call, which keeps the caller's
// chain of steps from stalling.
void app_0_main::fade_cover(Color from, Color to, float seconds, std::function<void()> done) {
  if (!Black_back) {
    if (done) done();
    return;
  }
  Black_back->color = from;
  show(H<engine::Object>(Black_back->object()), true);
  auto t = engine::tween_color(Black_back.get(), to, seconds).ease(engine::Ease::InOutSine).owner(this);
  if (done) t.on_complete(std::move(done));
}

// ---------------------------------------------------------------- creation

void app_0_main::awake() {
  install_hooks();

  if (globals::players == 0) globals::players = 1;
  apply_detail_level();
  if (joystick_mode()) cursor_position = spot_of(0);
  if (globals::GL_HAVE_TROPHIES == 1 && sidetrophies_img)
    sidetrophies_img->object()->set_active(true);
  SetKartelaName();
  apply_size_class();
  // The intro has to be chosen here, because start() clears both test_selected and initapp, the
  // two flags that decide whether it plays and in which length.
  if (globals::test_selected == 0) start_intro();
  apply_screen_shape();
}

void app_0_main::apply_detail_level() {
  // With no level given, the particles stay as the scene set them. High shows both high sets,
  // medium both low sets, and low only the low background without lines.
  const std::optional<detail_level::Level> d = detail();
  if (!d) return;
  show(particles_lines_high, *d == detail_level::kHigh);
  show(particles_lines_low, *d == detail_level::kMedium);
  show(particles_back_high, *d == detail_level::kHigh);
  show(particles_back_low, *d != detail_level::kHigh);
}

void app_0_main::apply_size_class() {
  struct Sizes {
    float side, trophies_y, card, buttons;
  };
  // Only medium and small screens are rescaled; for any other size class the function returns
  // early and the layout stays as built.
  Sizes z;
  if (globals::GL_GUISIZE == size_class::kMediumScreen) z = {1.3f, -140, 1.35f, 1.2f};
  else if (globals::GL_GUISIZE == size_class::kSmallScreen) z = {1.5f, -160, 1.4f, 1.2f};
  else return;
  if (sidemenu) sidemenu->rect().scale = {z.side, z.side, 1};
  if (sidetrophies) {
    sidetrophies->rect().scale = {z.side, z.side, 1};
    sidetrophies->rect().anchored_position = {20, z.trophies_y};
  }
  if (carta_img) carta_img->object()->rect().scale = {z.card, z.card, 1};
  if (obj_main_buttons) obj_main_buttons->rect().scale = {z.buttons, z.buttons, 1};
  // The player-count buttons stand 136 apart (110 on a large screen) on a longer card, so that
  // each takes a finger's 7 mm.
  if (player_rect) player_rect->rect().size_delta.y = 700;
  // Button 1 lands at -75 and button 5 at -75 - 136 * 4 = -619, so the step and the card height of
  // 700 above belong together.
  for (int i = 1; i <= 5; ++i)
    if (player_rects[i]) player_rects[i]->rect().anchored_position.y = -75 - 136.0f * (i - 1);
}

void app_0_main::start_intro() {
  // The long intro plays the slide sound twice and highlights after 1 second, the short one plays
  // it once and highlights after 0.75. Input is not blocked meanwhile, which is why the last step
  // goes through IntroSelectChoice() and its checks.
  if (globals::initapp == 1) {
    engine::log("animator long");
    if (theanimator) theanimator->set_integer("starting", 2);
    WaitAndDo(0.5f, [this] { PlaySlide(); });
    WaitAndDo(0.75f, [this] { PlaySlide(); });
    WaitAndDo(1.0f, [this] { IntroSelectChoice(); });
  } else {
    engine::log("animator short");
    if (theanimator) theanimator->set_integer("starting", 1);
    WaitAndDo(0.5f, [this] { PlaySlide(); });
    WaitAndDo(0.75f, [this] { IntroSelectChoice(); });
  }
}

// Each band gives the logo's x and the main buttons' x. A ratio that is not a number shares the
// 5:4 values, and the return after the switch covers a value outside the listed bands.
app_0_main::ShapeLayout app_0_main::layout_for_shape(float r) {
  switch (aspect_band(r)) {
    case AspectBand::kWider: return {-0.88f, 544};
    case AspectBand::k16by9: return {-0.75f, 520};
    case AspectBand::k16by10:
    case AspectBand::k3by2: return {-0.6f, 505};
    case AspectBand::k4by3: return {-0.58f, 466};
    case AspectBand::k5by4:
    case AspectBand::kNotANumber: return {-0.5f, 483};
  }
  return {-0.5f, 483};
}

void app_0_main::apply_screen_shape() {
  const auto& pf = engine::platform();
  const float h = static_cast<float>(pf.screen_height());
  // Both sizes are converted to float first, since 1920 / 1080 in whole numbers would give 1
  // instead of about 1.78. A height of 0 gives the ratio 0 rather than a division by zero.
  const float r = h > 0 ? static_cast<float>(pf.screen_width()) / h : 0.f;
  ShapeLayout l = layout_for_shape(r);
  if (obj_logo) {
    obj_logo->rect().anchored_position = {l.logo_x, -1.15f};
    obj_logo->rect().depth = 2.2f;
  }
  if (obj_main_buttons) obj_main_buttons->rect().anchored_position = {l.buttons_x, -168};
}

void app_0_main::start() {
  show(obj_settings, false);
  show(obj_karteles, false);
  UpdatePercentOnMenu();
  globals::test_selected = 0;
  globals::initapp = 0;
  // The wipe covers the screen until this call, so the panels are hidden and the results label is
  // filled before it.
  if (Ctransitions) Ctransitions->StartTransitionIn();
  // Clearing the flag before asking means that coming back to the menu does not ask for the
  // permission again.
  if (globals::just_started == 1) {
    globals::just_started = 0;
    auto& pf = engine::platform();
    if (!pf.has_permission(kStoragePermission)) pf.request_permission(kStoragePermission);
  }
}

// ---------------------------------------------------------------- labels

void app_0_main::SetKartelaName() {
  // The name counts only if the selection is a real profile and the name is not blank; otherwise
  // the card shows text code 200|4. The range check comes first because the selection is used as
  // an index into user_name.
  const int sel = globals::user_selected;
  const std::string* n = globals::is_profile(sel) ? &globals::user_name[sel] : nullptr;
  const bool has_name = n && !readings::is_blank_name(*n);
  if (profile_hanging_lang)
    profile_hanging_lang->SetCode(has_name ? literal_part(*n) : std::string("200|4"));
  if (!theanimator || theanimator->layers.size() < 2) return;
  // An animator that has not stepped yet stands in its default state.
  const engine::AnimLayer& layer = theanimator->layers[1];
  const int state = layer.current >= 0 ? layer.current : layer.default_state;
  if (state < 0 || state >= static_cast<int>(layer.states.size())) return;
  const std::string& tag = layer.states[state].tag;
  // The animator is told only when the card's state disagrees with the name: no name while in "ok"
  // sets 1, a name while in "move" sets 2. In every other case the running animation is left
  // alone.
  if (!has_name && tag == "ok") theanimator->set_integer("hanging", 1);
  else if (has_name && tag == "move") theanimator->set_integer("hanging", 2);
}

// Multiplies before dividing, because 7 / 15 in whole numbers would be 0. Seven tests give 700 /
// 15 = 46, rounded down; 16 tests would give 106 and are held at 100, and a negative count gives
// 0.
int app_0_main::percent_of(int completed) {
  int p = completed * 100 / 15;
  return p < 0 ? 0 : (p > 100 ? 100 : p);
}

void app_0_main::UpdatePercentOnMenu() {
  const int k = Cfunctions_testing ? Cfunctions_testing->TestsCompleted() : 0;
  if (lastmenu) lastmenu->SetCode("<sprite=4> ※200|8※ (" + std::to_string(percent_of(k)) + "%)");
}

std::string app_0_main::GetKartelaName() const {
  // The text on the card wins, so callers get the same name the player sees. The stored name and
  // then the default text serve only when the card has no text object.
  if (profile_hanging_text) return profile_hanging_text->shown_text();
  const int sel = globals::user_selected;
  if (globals::is_profile(sel) && !readings::is_blank_name(globals::user_name[sel]))
    return globals::user_name[sel];
  return LoadTextMain(4);
}

void app_0_main::PlaySlide() { play(sound_slide); }

// ---------------------------------------------------------------- neon light

void app_0_main::PlayNeonLight() {
  // neonlight stays 1 from the start of a flash until its fade-out has finished, so flashes never
  // overlap. Between flashes a number is drawn after a little more than each second.
  if (neonlight == 1) return;
  secondsneon += engine::delta_time();
  if (secondsneon <= 1.0f) return;
  const int n = engine::Random::range(0, 15);
  // Only draws of 3 to 10 light the logo, and the draw also sets the brightness: 3 gives an alpha
  // of 0.3 and 10 gives 1.0. Any other draw just waits for the next second.
  if (n >= 3 && n <= 10) {
    neonlight = 1;
    const float d = engine::Random::range(0.5f, 1.5f);
    if (logo_light)
      engine::tween_color(logo_light.get(), Color{1, 1, 1, n / 10.0f}, 0.3f).owner(this);
    play(sound_neonon);
    WaitAndDo(d, [this] { PlayNeonLightOff(); });
  }
  secondsneon = 0;
}

void app_0_main::PlayNeonLightOff() {
  play(sound_neonoff);
  if (!logo_light) {
    PlayNeonLightOff2();
    return;
  }
  engine::tween_color(logo_light.get(), kClearBlack, 0.3f).owner(this).on_complete([this] {
    PlayNeonLightOff2();
  });
}

void app_0_main::PlayNeonLightOff2() {
  neonlight = 0;
  secondsneon = 0;
}

// ---------------------------------------------------------------- per frame

void app_0_main::update() {
  // Input is read only while no dialogue has the focus and no action is in progress. cursor_step()
  // runs regardless, so the trails keep gliding while a panel of the scene places the cursor.
  if (globals::dialogue_open == focus::kNone && !movingnow) read_input();
  if (globals::dialogue_open == focus::kNone) PlayNeonLight();
  cursor_step();
}

void app_0_main::read_input() {
  if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void app_0_main::cursor_step() {
  if (!joystick_mode()) return;
  const Vec3 t = engine::camera_screen_to_world(cursor_position);
  // The new position is computed from the old one, so a single non-finite target would spoil the
  // trail's position for every later frame.
  if (!std::isfinite(t.x) || !std::isfinite(t.y)) return;
  // Exponential smoothing that does not depend on the frame rate. At 1/60 s, k is 1 - exp(-0.267),
  // about 0.23 of the remaining way; two such steps cover as much as one at 1/30 s. Unscaled time
  // keeps the cursor moving when game time is slowed or stopped.
  const float k = 1.0f - std::exp(-16.0f * engine::clock().unscaled_delta);
  for (const H<engine::Object>& trail : {mouse1, mouse2}) {
    if (!trail) continue;
    engine::Object& o = *trail;
    const engine::Vec2 p = engine::ui::world_position(o);
    engine::ui::set_world_position(o, {p.x + (t.x - p.x) * k, p.y + (t.y - p.y) * k});
    o.rect().depth += (t.z - o.rect().depth) * k;
  }
}

// ---------------------------------------------------------------- highlight

void app_0_main::ChooseButton(int which) {
  // Item 0 clears the highlight: the cursor goes to the parking spot, all eight items return to
  // normal and no sound plays. joystickno then holds 0, which myTouchJoystick() ignores.
  if (which < 0 || which > 8) return;
  SetCursorPosition(spot_of(which));
  if (which >= 1) play(sound_select);
  for (int i = 1; i <= 8; ++i) color_item(i, i == which);
  globals::joystickno = which;
}

// Turns the page in inittest, which ClickFamily2() sets on leaving, back into its button: page 1
// highlights item 3. The page is then reset to 0, so a later call highlights palm lines, item 2.
// Unlike ChooseButton() it makes no sound.
void app_0_main::SelectMainChoice() {
  const int page = globals::inittest;
  if (page >= 0 && page <= 2) {
    const int item = page + 2;
    SetCursorPosition(spot_of(item));
    for (int i = 1; i <= 8; ++i) color_item(i, i == item);
    globals::joystickno = item;
  }
  globals::inittest = 0;
}

void app_0_main::SelectChoiceNow() {
  if (joystick_mode()) {
    show_trails(false);
    SelectMainChoice();
  } else if (globals::GL_INPUT == input_mode::kMouse) {
    show_trails(true);
  }
}

// The intro's delayed highlight: only while the menu itself still holds the focus. A click
// during the intro may have opened a panel or box, or started an action, whose highlight stays.
void app_0_main::IntroSelectChoice() {
  if (globals::dialogue_open != focus::kNone || movingnow || MultiplayerMenu != 0) return;
  SelectChoiceNow();
}

void app_0_main::SetCursorPosition(Vec3 p) {
  if (joystick_mode()) cursor_position = {p.x, p.y, 10};
}

void app_0_main::MousePositionOut() {
  if (joystick_mode()) cursor_position = spot_of(0);
}

void app_0_main::ActivateJoystick() {
  cursor_position = spot_of(0);
  show_trails(false);
}

void app_0_main::Event_LoseJoystickTrails() {
  if (globals::GL_INPUT == input_mode::kMouse) show_trails(true);
  else hide_trails();
}

void app_0_main::Event_ShowJoystickTrails() {
  show_trails(globals::GL_INPUT == input_mode::kMouse);
}

// ---------------------------------------------------------------- modes

void app_0_main::Event_LoseJoystick() {
  // Pointer handlers call this on every enter, so it must do nothing unless the pointer really
  // takes over from the joystick.
  if (!pointer_leaves_joystick()) return;
  globals::GL_INPUT = pointer_mode();
  if (globals::GL_INPUT == input_mode::kMouse) show_trails(true);
  else hide_trails();
  ChooseButton(0);
  play(sound_click);
}

void app_0_main::Activated_Joystick() {
  if (tv_build()) return;
  if (joystick_takes_over()) SelectChoiceNow();
  if (MultiplayerMenu == 1) ReturnFromMultiplayerMenu();
}

// Returns 0 when the caller may go on with its action and 1 when the player-count panel was open.
// Passing 1 marks a touch on the panel itself, which keeps it open; any other value closes it. A
// tap on a main item beside the open panel therefore only closes the panel.
int app_0_main::Activated_Touch(int clickedmultimenu) {
  Event_LoseJoystick();
  if (MultiplayerMenu != 1) return 0;
  if (clickedmultimenu != 1) ReturnFromMultiplayerMenu();
  return 1;
}

bool app_0_main::is_desktop_build() {
  using engine::RuntimePlatform;
  switch (engine::platform().runtime_platform()) {
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::LinuxPlayer:
    case RuntimePlatform::WindowsEditor: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- navigation

void app_0_main::myTouchJoystick(int direction) {
  // Outside joystick mode a direction press only tries to switch modes and moves nothing, and
  // confirm is ignored so that nothing starts without a visible highlight. Back still works.
  if (!joystick_mode()) {
    if (direction == nav::kConfirm) return;
    if (direction == nav::kBack) {
      if (MultiplayerMenu == 1) ReturnFromMultiplayerMenu();
      else PressEscapeKey();
      return;
    }
    Activated_Joystick();
    return;
  }

  // joystickno has two meanings: a player count 1..5 while the panel is open, otherwise a main
  // item 1..8. MultiplayerMenu must be checked before it is used.
  const int at = globals::joystickno;
  if (MultiplayerMenu == 1) {
    if (at < 1 || at > 5) return;
    if (direction == nav::kConfirm) ClickMultiplayerMenu(at);
    else if (direction == nav::kLeft || direction == nav::kRight || direction == nav::kBack)
      ReturnFromMultiplayerMenu();
    else if (const int to = nav::Graph(kPlayersGraph).to(at, direction)) ChooseMuliplayerButton(to);
    return;
  }

  if (at < 1 || at > 8) return;
  if (direction == nav::kConfirm) {
    (this->*kConfirm[at])();
    return;
  }
  if (direction == nav::kBack) {
    // On desktop, back from another item first returns to the SelectMainChoice() item, normally
    // palm lines, and a second back there asks the quit question.
    if (at == 2 && is_desktop_build()) PressEscapeKey();
    else SelectMainChoice();
    return;
  }
  int to = nav::Graph(kMainGraph).to(at, direction);
  const bool trophies = globals::GL_HAVE_TROPHIES == 1;
  if (to == kTrophiesOrMenu) to = trophies ? 7 : 8;
  else if (to == kTrophiesOrPlayers) to = trophies ? 7 : 1;
  // A target of 0 must not reach ChooseButton(), which would take it as a request to clear the
  // highlight.
  if (to != 0) ChooseButton(to);
}

// ---------------------------------------------------------------- touch and pointer

void app_0_main::touch_item(int item, void (app_0_main::*action)()) {
  // Taps during a running action are dropped. A TV build highlights the item and acts without
  // leaving joystick mode; elsewhere the tap first switches modes and acts only if
  // Activated_Touch() lets it through.
  if (movingnow) return;
  if (tv_build()) {
    ChooseButton(item);
    (this->*action)();
    return;
  }
  if (Activated_Touch(0) == 0) (this->*action)();
}

void app_0_main::Touch_PressEscapeKey() {
  if (movingnow) return;
  if (tv_build()) {
    PressEscapeKey();
    return;
  }
  if (Activated_Touch(0) == 0) PressEscapeKey();
}

void app_0_main::Event_Button_Enter(int which) {
  if (which < 1 || which > 5) return;
  // Must come before the tint: when it leaves joystick mode it calls ChooseButton(0), which sets
  // every item back to its normal colour.
  Event_LoseJoystick();
  tint(button_img[which], but_selected);
}

void app_0_main::Event_Button_Exit(int which) {
  if (which < 1 || which > 5) return;
  tint(button_img[which], but_normal);
}

void app_0_main::Event_Button_click(int which) {
  if (which < 1 || which > 5) return;
  play(sound_click);
  tint(button_img[which], but_pressed);
}

void app_0_main::Event_Karteles_Enter() {
  Event_LoseJoystick();
  color_card(side_selected);
}
void app_0_main::Event_Karteles_Exit() { color_card(side_normal); }
void app_0_main::Event_Karteles_click() {
  play(sound_click);
  color_card(side_pressed);
}

void app_0_main::Event_Trophies_Enter() {
  Event_LoseJoystick();
  tint(sidetrophies_img, side_selected);
}
void app_0_main::Event_Trophies_Exit() { tint(sidetrophies_img, side_normal); }
void app_0_main::Event_Trophies_click() {
  play(sound_click);
  tint(sidetrophies_img, side_pressed);
}

void app_0_main::Event_Menu_Enter() {
  Event_LoseJoystick();
  tint(sidemenu_img, side_selected);
}
void app_0_main::Event_Menu_Exit() { tint(sidemenu_img, side_normal); }
void app_0_main::Event_Menu_click() {
  play(sound_click);
  tint(sidemenu_img, side_pressed);
}

// ---------------------------------------------------------------- test families

void app_0_main::ClickFamily(int item) {
  play(sound_ok);
  // The hold is not released in this class's steps here, so input stays off from the press until
  // the tests scene replaces the menu.
  leaving_ = busy_.sequence();
  color_main_buttons(item);
  trigger(kClickTrigger[item]);
}

void app_0_main::ClickFamily2(int page) {
  // The page travels to the next scene in inittest, and joystickno is cleared so that no menu item
  // stays selected.
  globals::test_selected = 0;
  globals::joystickno = 0;
  globals::inittest = page;
  if (Ctransitions) Ctransitions->GotoPistaTransitionOut("tests");
}

// ---------------------------------------------------------------- results

void app_0_main::ClickResults() {
  play(sound_ok);
  // Held until ClickResults2() releases it, so if that second step is not reached the menu keeps
  // ignoring input.
  pressing_ = busy_.sequence();
  color_main_buttons(5);
  trigger(kClickTrigger[5]);
  if (globals::GL_DETAILS == detail_level::kLow) fade_cover(kClearBlack, kBlack, 0.4f);
}

void app_0_main::ClickResults2() {
  tint(button_img[5], joystick_mode() ? but_selected : but_normal);
  // At low detail the menu is hidden behind the black cover, and then the cover itself is switched
  // off. ReturnFromResults() undoes this.
  if (globals::GL_DETAILS == detail_level::kLow) {
    show(particles_lines_low, false);
    show_background(false);
    if (Black_back) Black_back->object()->set_active(false);
  }
  globals::players = 1;
  globals::joystickno = 0;
  if (Chand_outcome) {
    Chand_outcome->object()->set_active(true);
    Chand_outcome->prepare_Outcome();
    Chand_outcome->StartComeIn();
  }
  pressing_.release();
}

void app_0_main::ReturnFromResults() {
  if (globals::GL_DETAILS != detail_level::kLow) return;
  // The cover turns black before the background is shown again, so the menu appears through the
  // fade instead of popping in.
  fade_cover(kBlack, kClearBlack, 0.25f, [this] { ReturnFromResults2(); });
  show_background(true);
}

void app_0_main::ReturnFromResults2() {
  if (Black_back) Black_back->object()->set_active(false);
}

// ---------------------------------------------------------------- profile card

void app_0_main::ClickKarteles() {
  play(sound_ok);
  color_card(side_pressed);
  // The hold is taken at the press, not when the delay ends, and is handed from step to step until
  // ClickKarteles3() releases it. A second press in between finds movingnow set.
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickKarteles2(busy); });
}

void app_0_main::ClickKarteles2(BusyHold busy) {
  color_card(joystick_mode() ? side_selected : side_normal);
  play(sound_slide);
  if (profile_hanging)
    engine::tween_move(profile_hanging.get(), {-300, 330}, 0.4f)
        .ease(engine::Ease::InOutSine)
        .owner(this)
        .on_complete([this, busy] { ClickKarteles3(busy); });
  if (globals::GL_DETAILS == detail_level::kLow) fade_cover(kClearBlack, kBlack, 0.4f);
  // Without a card there is no tween to call the next step, so it is called here. It has to follow
  // fade_cover(), which switches on the cover that ClickKarteles3() switches off.
  if (!profile_hanging) ClickKarteles3(busy);
}

void app_0_main::ClickKarteles3(BusyHold busy) {
  if (globals::GL_DETAILS == detail_level::kLow) {
    show(particles_lines_low, false);
    show(particles_back_low, false);
    show(obj_logo, false);
    show(obj_main_buttons, false);
    show(obj_side_buttons, false);
    if (Black_back) Black_back->object()->set_active(false);
  }
  SetCursorPosition(spot_of(6));
  show(profile_hanging, false);
  show(obj_karteles, true);
  if (Ckarteles) Ckarteles->ComeKarteles();
  busy.release();
}

void app_0_main::ReturnKartelaHanging() {
  BusyHold busy = busy_.sequence();
  show(profile_hanging, true);
  if (globals::GL_DETAILS == detail_level::kLow) {
    fade_cover(kBlack, kClearBlack, 0.4f);
    show(particles_back_low, true);
    show(obj_logo, true);
    show(obj_main_buttons, true);
    show(obj_side_buttons, true);
  }
  play(sound_slide);
  color_card(side_normal);
  if (!profile_hanging) {
    ReturnKartelaHanging2(busy);
    return;
  }
  // Brings the card down from y 330, where ClickKarteles2() left it, to its hanging place at 0.
  // The cover fades over the same 0.4 seconds, so the last step can switch it off.
  engine::tween_move(profile_hanging.get(), {-300, 0}, 0.4f)
      .ease(engine::Ease::InOutSine)
      .owner(this)
      .on_complete([this, busy] { ReturnKartelaHanging2(busy); });
}

void app_0_main::ReturnKartelaHanging2(BusyHold busy) {
  if (globals::GL_DETAILS == detail_level::kLow && Black_back)
    Black_back->object()->set_active(false);
  if (joystick_mode()) {
    play(sound_select);
    SetCursorPosition(spot_of(6));
    color_card(side_selected);
  } else {
    color_card(side_normal);
  }
  globals::joystickno = 6;
  busy.release();
}

// ---------------------------------------------------------------- settings and trophies

void app_0_main::ClickMenu() {
  play(sound_ok);
  // start() hides the settings object, so it is switched on here, 0.1 seconds before
  // OpenSettings() is called on it.
  show(obj_settings, true);
  tint(sidemenu_img, side_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickMenu2(busy); });
}

void app_0_main::ClickMenu2(BusyHold busy) {
  tint(sidemenu_img, side_normal);
  if (Csettings) Csettings->OpenSettings();
  busy.release();
}

void app_0_main::ClickTrophies() {
  play(sound_ok);
  tint(sidetrophies_img, side_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickTrophies2(busy); });
}

void app_0_main::ClickTrophies2(BusyHold busy) {
  tint(sidetrophies_img, joystick_mode() ? side_selected : side_normal);
  if (Ctrophies) Ctrophies->AppearTrophies();
  busy.release();
}

// ---------------------------------------------------------------- quit question

void app_0_main::PressEscapeKey() {
  play(sound_ok);
  // Keeps menu input off while the question is open. Both answers must release it, through
  // PressEscapeKeyGo() or PressEscapeKeyCancel().
  quitting_ = busy_.sequence();
  open_popup(Template_Popup, Canvas.get(), popup::enumPopupButtons::Yes_No, "200|0", "escape_key0");
}

void app_0_main::PressEscapeKeyGo() {
  // Saving comes first because the program may end during quit(). If quit() does return, the
  // release afterwards makes the menu usable again.
  globals::save_globals();
  engine::platform().quit();
  quitting_.release();
}

void app_0_main::PressEscapeKeyCancel() { quitting_.release(); }

// Takes no busy hold, unlike the quit question, so no answer has to release anything.
void app_0_main::ShowPopup() {
  open_popup(Template_Popup, Canvas.get(), popup::enumPopupButtons::Yes, "200|0", "test");
}

void app_0_main::ShowFindDate() { open_find_date(Template_FindDate, Canvas.get(), "test"); }

}  // namespace vellmira
