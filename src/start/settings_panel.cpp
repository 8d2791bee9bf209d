// The settings panel: creation, input, highlight, the open and close slides, the music and
// sound toggles, the language list, the information view and the consent button.
#include "src/start/settings_panel.h"

#include <utility>

#include "engine/anim/tween.h"
#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/nav_graph.h"
#include "src/core/joystick_reader.h"
#include "src/core/palette.h"
#include "src/core/popup.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/start/app_0_main.h"

namespace vellmira {

using engine::Color;

namespace {

// Anchored y of the panel: closed (out of view), main row, with a sub-view open.
constexpr float kClosedY = 0;
// The y grows more negative as the panel comes further into view. With the main row open at -120,
// a sub-view moves the panel another 500 units, which makes room for the content under the
// buttons.
constexpr float kSubViewY = -620;
// The main row: on a phone lower (the panel shows 135 of itself), so that each button's 7 mm
// touch area lies on the screen whole.
float open_y() {
  // Worked out at each slide, so opening the panel and coming back from a sub-view end at the same
  // height for the current size class.
  return globals::GL_GUISIZE == size_class::kMediumScreen || globals::GL_GUISIZE == size_class::kSmallScreen
             ? -135.f
             : -120.f;
}

// Navigation graphs: the main row's buttons 1..5 (the consent button, 6, takes the pointer and
// touch alone: its screen answers no remote), and the language list 10..17 with the language
// button 18 below it.
constexpr auto kMainRow = nav::row({1, 2, 3, 4, 5});
// The steps follow the row numbers even on a phone, where the rows are laid out in three columns.
// A change to that layout does not change the order in which the remote walks the list.
constexpr auto kLanguageColumn = nav::column({10, 11, 12, 13, 14, 15, 16, 17, 18});

void set_interactable(const engine::Handle<engine::Button>& b, bool on) {
  if (b) b->interactable = on;
}

}  // namespace

// ---------------------------------------------------------------- small helpers

void settings::play(const H<engine::AudioSource>& s) const { play_if_sound_on(s); }

// Callers need not check the input mode: outside joystick mode, or with the menu or the spot
// missing, the cursor stays where it is. The spot's place on screen is read at the moment of the
// call, so during a slide the result would be a passing position.
void settings::cursor_to(const H<engine::Object>& spot) const {
  if (!Capp_0_main || !spot || !joystick_mode()) return;
  const engine::Vec2 p = engine::ui::screen_center(*spot);
  Capp_0_main->SetCursorPosition({p.x, p.y, 10});
}

// open_view turns to Languages only when the slide into the list has ended, and back to Main
// before the slide out begins. While the panel moves between the two, the view therefore counts as
// the main row.
bool settings::languages_open() const { return open_view == View::Languages; }

bool settings::info_open() const { return open_view == View::Info; }

// The main row in the normal colour, `pressed` in the pressed colour.
void settings::color_main_row(const H<engine::Image>& pressed) {
  for (const H<engine::Image>* img : {&img_ok, &img_music, &img_sound, &img_lang, &img_info, &img_gdbr})
    tint(*img, clr_normal);
  tint(pressed, clr_pressed);
}

// Greys out and disables the main row while a sub-view is open, or restores it. The button whose
// image is `keep` is skipped entirely, colour and interactable flag alike, so the caller has to
// set both as it needs them.
void settings::lock_main_row(const H<engine::Image>& keep, bool locked) {
  const std::pair<const H<engine::Image>*, const H<engine::Button>*> row[] = {
      {&img_ok, &but_ok},     {&img_music, &but_music}, {&img_sound, &but_sound},
      {&img_lang, &but_lang}, {&img_info, &but_info},   {&img_gdbr, &but_gdbr}};
  for (auto [img, but] : row) {
    if (*img == keep.get()) continue;
    tint(*img, locked ? clr_deactivated : clr_normal);
    set_interactable(*but, !locked);
  }
}

// Moves the panel to y and then calls `done`, handing it the busy hold. The step that ends a
// sequence must release that hold, because update() reads no input while movingnow is set.
void settings::slide_to(float y, float seconds, BusyHold busy, void (settings::*done)(BusyHold)) {
  if (!RectSettings) {
    // Without a panel rectangle there is nothing to animate, so the next step runs at once.
    // Skipping it would leave the sequence unfinished and the hold unreleased.
    if (done) (this->*done)(busy);
    return;
  }
  auto t = engine::tween_move(RectSettings.get(), {0, y}, seconds).ease(engine::Ease::InOutSine).owner(this);
  // The hold is captured by value, so it travels with the callback after the method that started
  // the slide has returned.
  if (done) t.on_complete([this, done, busy] { (this->*done)(busy); });
}

// ---------------------------------------------------------------- creation

void settings::awake() {
  // A flag other than 0 or 1 leaves the sprite as the scene set it. The same holds for the sound
  // button below.
  if (img_music) {
    if (globals::music_mute == 0) img_music->sprite = musicon;
    else if (globals::music_mute == 1) img_music->sprite = musicoff;
  }
  if (img_sound) {
    if (globals::sound_mute == 0) img_sound->sprite = soundon;
    else if (globals::sound_mute == 1) img_sound->sprite = soundoff;
  }
  // language 0 (not chosen) reads as English; a value outside 0..8 ticks nothing.
  const int lang = globals::language;
  // Stored languages count from 1 and rows from 0: language 3 ticks row 2, and language 8 ticks
  // row 7, the last one.
  if (lang >= 0 && lang <= kLanguages) show_ticks(lang == 0 ? 0 : lang - 1);
  show(img_gdbr, true);
  apply_size_class();
}

// On a phone the language rows stand in three columns of three, each row as tall as a finger
// needs: one column of eight rows that tall would not fit the panel. The panel widens to hold
// them.
void settings::place_language_rows() {
  // The pitch exceeds the row size, leaving gaps of 520 - 500 = 20 across and 150 - 140 = 10 down.
  // The panel becomes 3 * 520 + 60 = 1620 wide and keeps its height.
  constexpr float kColumn = 520, kPitch = 150, kRow = 140, kWidth = 500;
  if (RectSettings)
    RectSettings->rect().set_size(3 * kColumn + 60, RectSettings->rect().size_delta.y);
  if (MoreLanguage) MoreLanguage->rect().set_size(3 * kColumn, 3 * kPitch);
  for (int i = 0; i < kLanguages; ++i) {
    // Both parts are dereferenced below, so a row lacking either one keeps its scene layout.
    if (!checkbox[i] || !text[i]) continue;
    // The row is found as the direct parent of its checkbox. Putting another object between them
    // in the scene would move that object instead of the row.
    engine::Object* row = checkbox[i]->object()->parent();
    // Cells fill from left to right and top to bottom around the centre. Row 0 lands at (-520,
    // 150), row 5 at (520, 0) and row 7 at (0, -150), which leaves the ninth cell empty.
    row->rect().anchored_position = {kColumn * (i % 3 - 1), kPitch * (1 - i / 3)};
    row->rect().set_size(kWidth, kRow);
    // Within the row the tick goes to x = 250 - 45 = 205, the label to -10 and the flag to -250 +
    // 50 = -200.
    checkbox[i]->object()->rect().anchored_position = {kWidth / 2 - 45, 0};
    engine::Object* label = text[i]->object();
    label->rect().anchored_position = {-10, 0};
    label->rect().set_size(kWidth - 250, kRow);
    if (engine::Object* flag = row->child("Flag"))
      flag->rect().anchored_position = {-kWidth / 2 + 50, 0};
  }
}

// Expects a row index 0..7, not a highlight number or a stored language. An index outside that
// range would untick the whole list.
void settings::show_ticks(int row) {
  for (int i = 0; i < kLanguages; ++i)
    if (checkbox[i]) checkbox[i]->sprite = i == row ? choiceon : choiceoff;
}

// Changes the layout for the two phone classes only. For another size class it returns before
// touching anything, so the scene's own layout stands.
void settings::apply_size_class() {
  struct Sizes {
    float button_scale;
    float x[5];  // OK, music, language, information, consent
    float lang_font, tick_scale;
    engine::Vec2 info_box;
    float info_font, info_spacing;
  };
  // The buttons stand 140 apart, so each takes a finger's 7 mm on the phones of both classes;
  // the information text takes the panel's width (widened for the language rows) and the
  // height under the buttons, its lines a little closer, so that it need not shrink below a
  // readable size.
  Sizes z;
  if (globals::GL_GUISIZE == size_class::kMediumScreen)
    z = {1.3f, {-280, -140, 140, 280, 420}, 40, 1.5f, {1600, 494}, 40, -6};
  else if (globals::GL_GUISIZE == size_class::kSmallScreen)
    z = {1.5f, {-280, -140, 140, 280, 420}, 50, 1.7f, {1600, 494}, 50, -6};
  else return;
  const engine::Vec3 s{z.button_scale, z.button_scale, 1};
  const H<engine::Image>* placed[5] = {&img_ok, &img_music, &img_lang, &img_info, &img_gdbr};
  for (int i = 0; i < 5; ++i) {
    if (!*placed[i]) continue;
    engine::Rect& r = (*placed[i])->object()->rect();
    r.scale = s;
    r.anchored_position = {z.x[i], 65};
  }
  // The sound button is scaled but not moved. The row above leaves the place between -140 and 140
  // free for it, so its scene position has to fit there.
  if (img_sound) img_sound->object()->rect().scale = s;
  for (int i = 0; i < kLanguages; ++i) {
    if (text[i]) text[i]->set_max_font_size(z.lang_font);
    if (checkbox[i]) checkbox[i]->object()->rect().scale = {z.tick_scale, z.tick_scale, 1};
  }
  place_language_rows();
  if (info_text_rect) info_text_rect->rect().set_size(z.info_box.x, z.info_box.y);
  if (info_text) {
    info_text->set_max_font_size(z.info_font);
    info_text->set_line_spacing(z.info_spacing);
  }
}

// ---------------------------------------------------------------- per frame

void settings::update() {
  // OpenSettings takes the focus code before the panel has arrived, so the code alone is not
  // enough: movingnow keeps input out until the slide is over.
  if (globals::dialogue_open != focus::kPanel || movingnow || !img_mainbox || !img_mainbox->enabled)
    return;
  read_input();
}

void settings::read_input() {
  // Axes and keys yield the same direction codes, with 0 for no input, so one handler serves both.
  if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  // The direction may have started a step; keys are read only while the panel is free.
  if (movingnow) return;
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

// ---------------------------------------------------------------- highlight

void settings::SelectButton(int which) {
  // Slot 0 is a filler, so that the highlight number 1..6 is the index itself.
  const H<engine::Image>* row[7] = {nullptr,   &img_ok,   &img_music, &img_sound,
                                    &img_lang, &img_info, &img_gdbr};
  const H<engine::Object>* spots[7] = {nullptr,      &cursor_ok,   &cursor_music, &cursor_sound,
                                       &cursor_lang, &cursor_info, &cursor_gdbr};
  // Zero removes the highlight without a sound or a cursor move, as needed when the pointer takes
  // over.
  if (which == 0) {
    for (int i = 1; i <= 6; ++i) tint(*row[i], clr_normal);
    globals::joystickno = 0;
    return;
  }
  // Other numbers are dropped before anything changes, so joystickno keeps its value.
  if (which < 1 || which > 6) return;
  cursor_to(*spots[which]);
  play(sound_select);
  for (int i = 1; i <= 6; ++i) tint(*row[i], i == which ? clr_selected : clr_normal);
  globals::joystickno = which;
}

// Numbers 10..17 stand for rows 0..7, so 13 lights row 3, and 18 is the language button that
// closes the list. Unlike SelectButton, this does not move the cursor.
void settings::SelectButtonLanguage(int which) {
  if (which >= 10 && which <= 17) {
    play(sound_select);
    for (int i = 0; i < kLanguages; ++i) tint(text[i], i == which - 10 ? clr_selected : clr_normal);
    tint(img_lang, clr_normal);
    globals::joystickno = which;
  } else if (which == 18) {
    play(sound_select);
    for (auto& t : text) tint(t, clr_normal);
    tint(img_lang, clr_selected);
    globals::joystickno = 18;
  }
}

// Stores the number in pointer mode too; only the colour depends on the mode.
void settings::SelectButtonInfo(int which) {
  play(sound_select);
  tint(img_info, joystick_mode() ? clr_selected : clr_normal);
  globals::joystickno = which;
}

// Highlight mover by number: 1..6 the main row, 10..18 the language list, 20 information.
void settings::highlight(int which) {
  if (which >= 1 && which <= 6) SelectButton(which);
  else if (which >= 10 && which <= 18) SelectButtonLanguage(which);
  else if (which == 20) SelectButtonInfo(which);
}

// ---------------------------------------------------------------- modes

void settings::Event_LoseJoystick() {
  // When the mode does not change, nothing is repainted and no click is heard. Pointer and touch
  // handlers can therefore call this on each event.
  if (!pointer_leaves_joystick()) return;
  globals::GL_INPUT = pointer_mode();
  // In a sub-view joystickno keeps its old number, which does no harm: Activated_Joystick sets a
  // new one for whichever view is open when the joystick takes over again.
  if (languages_open()) {
    tint(img_lang, clr_normal);
    for (auto& t : text) tint(t, clr_normal);
    for (auto& c : checkbox) tint(c, clr_normal);
  } else if (info_open()) {
    tint(img_info, clr_normal);
  } else {
    SelectButton(0);
  }
  play(sound_click);
  if (Capp_0_main) Capp_0_main->Event_LoseJoystickTrails();
}

// The highlight starts at a fixed place for the open view, not where it was last: 18 in the list,
// 20 in the information view, 1 in the main row.
void settings::Activated_Joystick() {
  if (!joystick_takes_over()) return;
  if (languages_open()) {
    cursor_to(cursor_lang);
    play(sound_select);
    tint(img_lang, clr_selected);
    globals::joystickno = 18;
  } else if (info_open()) {
    cursor_to(cursor_info);
    play(sound_select);
    tint(img_info, clr_selected);
    globals::joystickno = 20;
  } else {
    SelectButton(1);
  }
  if (Capp_0_main) Capp_0_main->Event_ShowJoystickTrails();
}

// ---------------------------------------------------------------- navigation

void settings::myTouchJoystick(int direction) {
  // In pointer mode no button is highlighted, so confirm has nothing to act on and is ignored.
  // Back still closes the open sub-view, or else the panel, without changing the mode.
  if (!joystick_mode()) {
    if (direction == nav::kConfirm) return;
    if (direction == nav::kBack) {
      if (languages_open()) CloseLanguages();
      else if (info_open()) CloseInfo();
      else CloseSettings();
      return;
    }
    // The first direction only brings up the highlight; it takes a second press to move it.
    Activated_Joystick();
    return;
  }

  const int at = globals::joystickno;
  if (at >= 1 && at <= 6) {
    switch (direction) {
      case nav::kLeft:
      case nav::kRight:
        // A result of 0 means there is no button that way, and the highlight stays.
        if (const int to = nav::Graph(kMainRow).to(at, direction)) SelectButton(to);
        break;
      case nav::kConfirm:
        switch (at) {
          case 1: CloseSettings(); break;
          case 2: ClickMusic(); break;
          case 3: ClickSound(); break;
          case 4: OpenLanguages(); break;
          case 5: OpenInfo(); break;
          // The range test above leaves only 6 for this case.
          default: ClickGdbr(); break;
        }
        break;
      case nav::kBack: CloseSettings(); break;
      default: break;
    }
  } else if (at >= 10 && at <= 18) {
    // The graph is asked first, and what it does not answer falls through to confirm and back.
    // Back therefore leaves the list in two steps: from row 12 it goes to 18, and from 18 it
    // closes the list.
    if (const int to = nav::Graph(kLanguageColumn).to(at, direction)) SelectButtonLanguage(to);
    else if (at == 18 && (direction == nav::kConfirm || direction == nav::kBack)) CloseLanguages();
    else if (direction == nav::kConfirm) ClickButtonLanguage(at);
    else if (direction == nav::kBack) SelectButtonLanguage(18);
  } else if (at == 20) {
    // The information view has a single stop, so the directions do nothing here.
    if (direction == nav::kConfirm || direction == nav::kBack) CloseInfo();
  }
}

// ---------------------------------------------------------------- opening and closing

void settings::OpenSettings() {
  // The hold passes from here through slide_to to FinishedOpening, which releases it. The backdrop
  // fades over the same 0.3 s but carries no hold of its own.
  BusyHold busy = busy_.sequence();
  globals::dialogue_open = focus::kPanel;
  play(sound_slide);
  if (img_mainbox) img_mainbox->enabled = true;
  slide_to(open_y(), 0.3f, busy, &settings::FinishedOpening);
  if (img_mainback)
    engine::tween_color(img_mainback.get(), clr_back, 0.3f).ease(engine::Ease::InOutSine).owner(this);
}

void settings::FinishedOpening(BusyHold busy) {
  // The highlight waits for the end of the slide because SelectButton places the cursor by the
  // button's position on screen.
  if (joystick_mode()) SelectButton(1);
  busy.release();
}

// Closing runs in three steps under one hold: the OK button shows as pressed for 0.1 s, the panel
// slides out in 0.3 s, and FinishedClosing hands the focus back.
void settings::CloseSettings() {
  cursor_to(cursor_ok);
  play(sound_ok);
  BusyHold busy = busy_.sequence();
  color_main_row(img_ok);
  WaitAndDo(0.1f, [this, busy] { CloseSettings2(busy); });
}

void settings::CloseSettings2(BusyHold busy) {
  tint(img_ok, clr_normal);
  slide_to(kClosedY, 0.3f, busy, &settings::FinishedClosing);
  if (img_mainback)
    engine::tween_color(img_mainback.get(), kClearBlack, 0.3f).ease(engine::Ease::InOutSine).owner(this);
  play(sound_slide);
}

void settings::FinishedClosing(BusyHold busy) {
  if (img_mainbox) img_mainbox->enabled = false;
  play(sound_select);
  // The main menu gets its highlight back before the focus code is cleared below.
  if (joystick_mode() && Capp_0_main) Capp_0_main->SelectMainChoice();
  busy.release();
  globals::dialogue_open = focus::kNone;
  object()->set_active(false);
  // The toggles and the language choice change the globals in memory without saving them. This
  // call writes them together once the panel has closed.
  globals::save_globals();
}

// ---------------------------------------------------------------- music and sound

void settings::ClickMusic() {
  play(sound_ok);
  BusyHold busy = busy_.sequence();
  color_main_row(img_music);
  // The flag and the sprite change even when there is no music source. A flag other than 0 or 1
  // stays as it is, and the button merely flashes.
  if (globals::music_mute == 0) {
    globals::music_mute = 1;
    if (game_music && game_music->is_playing()) game_music->stop();
    if (img_music) img_music->sprite = musicoff;
  } else if (globals::music_mute == 1) {
    globals::music_mute = 0;
    if (game_music && !game_music->is_playing()) game_music->play();
    if (img_music) img_music->sprite = musicon;
  }
  WaitAndDo(0.1f, [this, busy] { ClickMusic2(busy); });
}

void settings::ClickMusic2(BusyHold busy) {
  // The mode is read after the wait, not at the click. If the pointer took over during the 0.1 s,
  // the button gets the normal colour and no stale highlight remains.
  tint(img_music, joystick_mode() ? clr_selected : clr_normal);
  busy.release();
}

void settings::ClickSound() {
  play(sound_ok);  // decided before the flag changes: switching sounds on is silent
  BusyHold busy = busy_.sequence();
  color_main_row(img_sound);
  if (globals::sound_mute == 0) {
    globals::sound_mute = 1;
    if (img_sound) img_sound->sprite = soundoff;
  } else if (globals::sound_mute == 1) {
    globals::sound_mute = 0;
    if (img_sound) img_sound->sprite = soundon;
  }
  WaitAndDo(0.1f, [this, busy] { ClickSound2(busy); });
}

void settings::ClickSound2(BusyHold busy) {
  tint(img_sound, joystick_mode() ? clr_selected : clr_normal);
  busy.release();
}

// ---------------------------------------------------------------- language list

void settings::OpenLanguages() {
  BusyHold busy = busy_.sequence();
  play(sound_ok);
  color_main_row(img_lang);
  WaitAndDo(0.1f, [this, busy] { OpenLanguages2(busy); });
}

void settings::OpenLanguages2(BusyHold busy) {
  for (auto& c : checkbox) tint(c, clr_normal);
  // Shown before the slide so that the list is already there as the panel moves;
  // FinishedClosingLanguages hides it only after the slide back.
  show(MoreLanguage, true);
  tint(img_lang, joystick_mode() ? clr_selected : clr_normal);
  play(sound_slide);
  slide_to(kSubViewY, 0.4f, busy, &settings::FinishedOpeningLanguages);
}

void settings::FinishedOpeningLanguages(BusyHold busy) {
  cursor_to(cursor_lang);
  open_view = View::Languages;
  // With the rest of the row disabled, the language button is the only one of the row that still
  // reacts, and in this view it closes the list.
  lock_main_row(img_lang, true);
  tint(img_lang, clr_normal);
  // lock_main_row skips this button, so its flag is set here explicitly.
  set_interactable(but_lang, true);
  tint(text[0], joystick_mode() ? clr_selected : clr_normal);
  // The joystick starts at the first row, whichever language is ticked.
  if (joystick_mode()) globals::joystickno = 10;
  busy.release();
}

void settings::CloseLanguages() {
  BusyHold busy = busy_.sequence();
  for (auto& t : text) tint(t, clr_normal);
  play(sound_ok);
  tint(img_lang, clr_pressed);
  WaitAndDo(0.1f, [this, busy] { CloseLanguages2(busy); });
}

void settings::CloseLanguages2(BusyHold busy) {
  // The view and the row's buttons are restored before the slide, but the hold is still in force,
  // so touch_begin turns touches away until the panel has arrived.
  open_view = View::Main;
  lock_main_row(img_lang, false);
  tint(img_lang, joystick_mode() ? clr_selected : clr_normal);
  play(sound_slide);
  slide_to(open_y(), 0.4f, busy, &settings::FinishedClosingLanguages);
}

void settings::FinishedClosingLanguages(BusyHold busy) {
  cursor_to(cursor_lang);
  show(MoreLanguage, false);
  // Back on the language button of the main row. With a number of 10..18 left over,
  // myTouchJoystick would go on treating input as meant for the hidden list.
  if (joystick_mode()) globals::joystickno = 4;
  busy.release();
}

void settings::ClickButtonLanguage(int which) {
  // The number is used as an array index after subtracting 10, so 18 and values outside the rows
  // must not get past this point.
  if (which < 10 || which > 17) return;
  BusyHold busy = busy_.sequence();
  play(sound_ok);
  tint(text[which - 10], clr_pressed);
  tint(checkbox[which - 10], clr_pressed);
  WaitAndDo(0.1f, [this, which, busy] { ClickButtonLanguage2(which, busy); });
}

// Two offsets apply to the same number: 12 is row 12 - 10 = 2 and stored language 12 - 9 = 3. The
// list stays open after the choice, so another language can be picked straight away.
void settings::ClickButtonLanguage2(int which, BusyHold busy) {
  tint(text[which - 10], joystick_mode() ? clr_selected : clr_normal);
  globals::language = which - 9;
  show_ticks(which - 10);
  for (auto& c : checkbox) tint(c, clr_normal);
  busy.release();
}

// ---------------------------------------------------------------- information view

void settings::OpenInfo() {
  BusyHold busy = busy_.sequence();
  play(sound_ok);
  color_main_row(img_info);
  WaitAndDo(0.1f, [this, busy] { OpenInfo2(busy); });
}

void settings::OpenInfo2(BusyHold busy) {
  show(MoreInfo, true);
  tint(img_info, joystick_mode() ? clr_selected : clr_normal);
  play(sound_slide);
  slide_to(kSubViewY, 0.4f, busy, &settings::FinishedOpeningInfo);
}

void settings::FinishedOpeningInfo(BusyHold busy) {
  cursor_to(cursor_info);
  open_view = View::Info;
  // The information button is left enabled because it also closes the view.
  lock_main_row(img_info, true);
  tint(img_info, clr_selected);
  // This sets the final colour: in pointer mode the button returns to normal, in joystick mode it
  // stays selected. It also stores 20, the number by which myTouchJoystick recognises this view.
  SelectButtonInfo(20);
  busy.release();
}

void settings::CloseInfo() {
  BusyHold busy = busy_.sequence();
  play(sound_ok);
  tint(img_info, clr_pressed);
  WaitAndDo(0.1f, [this, busy] { CloseInfo2(busy); });
}

void settings::CloseInfo2(BusyHold busy) {
  open_view = View::Main;
  lock_main_row(img_info, false);
  tint(img_info, joystick_mode() ? clr_selected : clr_normal);
  play(sound_slide);
  slide_to(open_y(), 0.4f, busy, &settings::FinishedClosingInfo);
}

void settings::FinishedClosingInfo(BusyHold busy) {
  cursor_to(cursor_info);
  show(MoreInfo, false);
  // Returns the number from 20 to the information button's place in the main row, so that left and
  // right work again.
  if (joystick_mode()) globals::joystickno = 5;
  busy.release();
}

// ---------------------------------------------------------------- consent

void settings::ClickGdbr() {
  cursor_to(cursor_gdbr);
  BusyHold busy = busy_.sequence();
  play(sound_ok);
  color_main_row(img_gdbr);
  WaitAndDo(0.1f, [this, busy] { ClickGdbr2(busy); });
}

void settings::ClickGdbr2(BusyHold busy) {
  tint(img_gdbr, joystick_mode() ? clr_selected : clr_normal);
  engine::Object* screen = Template_gdpr.valid() && engine::has_template(Template_gdpr.name)
                               ? engine::instantiate(Template_gdpr, Canvas.get())
                               : nullptr;
  // The busy flag stays set until the consent screen comes back; without one nothing would
  // ever clear it.
  if (!screen) {
    busy.release();
    return;
  }
  // Kept in a member because the hold must outlive this method, and stored before the screen is
  // activated so that it is in place whenever the screen reports back.
  consent_ = busy;
  screen->set_active(true);
}

// The consent screen has to call this when it is done; until then the panel takes no input.
void settings::Return_ClickGdbr() { consent_.release(); }

// ---------------------------------------------------------------- touch handlers

bool settings::touch_begin(int tv_highlight) {
  // A touch during a running step is dropped, not queued. Callers must start their action only on
  // true, or two sequences would overlap.
  if (movingnow) return false;
  // On a TV build the touched button takes the highlight, so the remote continues from there.
  // Elsewhere a touch ends joystick mode.
  if (tv_build()) highlight(tv_highlight);
  else Event_LoseJoystick();
  return true;
}

void settings::Touch_CloseSettings() {
  if (touch_begin(1)) CloseSettings();
}

void settings::Touch_ClickMusic() {
  if (touch_begin(2)) ClickMusic();
}

void settings::Touch_ClickSound() {
  if (touch_begin(3)) ClickSound();
}

void settings::Touch_OpenLanguages() {
  const bool main_row = open_view == View::Main;
  // The same button has the number 4 in the main row and 18 below the list, so the highlight
  // follows the view that is open now.
  if (!touch_begin(main_row ? 4 : 18)) return;
  if (main_row) OpenLanguages();
  else CloseLanguages();
}

void settings::Touch_OpenInfo() {
  const bool main_row = open_view == View::Main;
  if (!touch_begin(5)) return;
  if (main_row) OpenInfo();
  else CloseInfo();
}

void settings::Touch_Gdbr() {
  // The build is tested first, so that on a TV the highlight never moves to 6 through this
  // handler.
  if (!tv_build() && touch_begin(6)) ClickGdbr();
}

// Takes the highlight number 10..17, whereas the pointer handlers Event_Lang_* take the row 0..7.
void settings::Touch_ClickButtonLanguage(int which) {
  if (touch_begin(which)) ClickButtonLanguage(which);
}

// A touch outside goes back one level: from a sub-view to the main row, from the main row out of
// the panel. Going through the touch handlers keeps their busy check.
void settings::Touch_OutOfSettings() {
  if (languages_open()) Touch_OpenLanguages();
  else if (info_open()) Touch_OpenInfo();
  else Touch_CloseSettings();
}

// ---------------------------------------------------------------- pointer handlers

void settings::button_enter(const H<engine::Button>& b, const H<engine::Image>& img) {
  // A disabled button keeps its grey colour under the pointer. A missing button handle counts as
  // enabled.
  if (b && !b->interactable) return;
  // Must come before the tint: leaving joystick mode repaints the buttons in the normal colour and
  // would wipe out the new highlight.
  Event_LoseJoystick();
  tint(img, clr_selected);
}

void settings::button_exit(const H<engine::Button>& b, const H<engine::Image>& img) {
  // Without this test, a pointer leaving a locked button would paint it in the normal colour and
  // make it look usable.
  if (b && !b->interactable) return;
  tint(img, clr_normal);
}

// Gives the sound and the pressed colour only; the button's action is started by its Touch_
// handler.
void settings::button_click(const H<engine::Button>& b, const H<engine::Image>& img) {
  if (b && !b->interactable) return;
  play(sound_click);
  tint(img, clr_pressed);
}

void settings::Event_Lang_Enter(int row) {
  if (row < 0 || row >= kLanguages) return;
  // Comes before the tints because in the list it resets the texts and ticks to the normal colour.
  Event_LoseJoystick();
  tint(text[row], clr_selected);
  tint(checkbox[row], clr_selected);
}

void settings::Event_Lang_Exit(int row) {
  if (row < 0 || row >= kLanguages) return;
  tint(text[row], clr_normal);
  tint(checkbox[row], clr_normal);
}

void settings::Event_Lang_click(int row) {
  if (row < 0 || row >= kLanguages) return;
  play(sound_click);
  tint(text[row], clr_pressed);
  tint(checkbox[row], clr_pressed);
}

}  // namespace vellmira
