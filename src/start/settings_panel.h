#pragma once
// The settings panel `settings` on the object "Settings" of scene "start": it slides down over
// the main menu with six buttons (1 OK, 2 music, 3 sound, 4 language, 5 information and the
// consent button, which joystick navigation never reaches). The language button opens a list
// of the eight interface languages (rows 10..17, the language button inside the list 18), the
// information button an information view (20). Every change takes effect at once; the whole
// state is saved when the panel has closed. While open it holds input focus code 1.
//
// The panel keeps no variable for its sub-view: the interactable flags of the OK, language and
// information buttons tell which part is open.
#include <array>
#include <functional>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/screen_util.h"

namespace vellmira {

class app_0_main;

class settings : public engine::Behaviour {
 public:
  template <class T>
  using H = engine::Handle<T>;

  // Language rows in list order: English, Greek, German, French, Spanish, Italian,
  // Portuguese, Russian (highlight numbers 10..17, `language` 1..8).
  static constexpr int kLanguages = 8;

  // ---- Scene ----
  H<engine::Image> img_mainback;
  engine::Color clr_back{0, 0, 0, 0.7843f};
  H<engine::Object> RectSettings;
  H<engine::Image> img_mainbox;
  H<engine::Image> img_ok, img_music, img_sound, img_lang, img_info, img_gdbr;
  H<engine::Button> but_ok, but_music, but_sound, but_lang, but_info, but_gdbr;
  H<engine::Object> MoreLanguage, MoreInfo;
  // checkbox_en .. checkbox_ru and text_en .. text_ru, in row order.
  std::array<H<engine::Image>, kLanguages> checkbox{};
  std::array<H<engine::Text>, kLanguages> text{};
  std::string soundon = "soundon", soundoff = "soundoff", musicon = "musicon", musicoff = "musicoff";
  std::string choiceon = "choiceon", choiceoff = "choiceoff";
  engine::Color clr_normal{1, 1, 1, 1}, clr_selected{1, 0.85f, 0.35f, 1},
      clr_pressed{0.85f, 0.35f, 0.2f, 1}, clr_deactivated{0.5f, 0.5f, 0.5f, 1};
  H<engine::AudioSource> sound_select, sound_ok, sound_slide, sound_click;
  H<engine::AudioSource> game_music;
  H<app_0_main> Capp_0_main;
  H<engine::Object> cursor_ok, cursor_music, cursor_sound, cursor_lang, cursor_info, cursor_gdbr;
  H<engine::Object> info_text_rect;
  H<engine::Text> info_text;
  engine::Template Template_gdpr{"Template_gdpr"};
  H<engine::Object> Canvas;

  // ---- State ----
  bool movingnow = false;
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  // ---- Creation and input ----
  void awake() override;
  void update() override;

  // ---- Called from outside ----
  void OpenSettings();
  void Return_ClickGdbr();

  // ---- Navigation and highlight ----
  void myTouchJoystick(int direction);
  void SelectButton(int which);
  void SelectButtonLanguage(int which);
  void SelectButtonInfo(int which);
  void Event_LoseJoystick();
  void Activated_Joystick();

  // ---- Actions (first steps; the second step runs 0.1 s later) ----
  void CloseSettings();
  void ClickMusic();
  void ClickSound();
  void OpenLanguages();
  void CloseLanguages();
  void OpenInfo();
  void CloseInfo();
  void ClickGdbr();
  void ClickButtonLanguage(int which);

  // ---- Touch handlers ----
  void Touch_CloseSettings();
  void Touch_ClickMusic();
  void Touch_ClickSound();
  void Touch_OpenLanguages();
  void Touch_OpenInfo();
  void Touch_Gdbr();
  void Touch_ClickButtonLanguage(int which);
  void Touch_OutOfSettings();
  void Activated_Touch() { Event_LoseJoystick(); }

  // ---- Pointer handlers: main-row buttons ----
  void Event_Back_Enter() { button_enter(but_ok, img_ok); }
  void Event_Back_Exit() { button_exit(but_ok, img_ok); }
  void Event_Back_click() { button_click(but_ok, img_ok); }
  void Event_Music_Enter() { button_enter(but_music, img_music); }
  void Event_Music_Exit() { button_exit(but_music, img_music); }
  void Event_Music_click() { button_click(but_music, img_music); }
  void Event_Sound_Enter() { button_enter(but_sound, img_sound); }
  void Event_Sound_Exit() { button_exit(but_sound, img_sound); }
  void Event_Sound_click() { button_click(but_sound, img_sound); }
  void Event_Language_Enter() { button_enter(but_lang, img_lang); }
  void Event_Language_Exit() { button_exit(but_lang, img_lang); }
  void Event_Language_click() { button_click(but_lang, img_lang); }
  void Event_Info_Enter() { button_enter(but_info, img_info); }
  void Event_Info_Exit() { button_exit(but_info, img_info); }
  void Event_Info_click() { button_click(but_info, img_info); }
  void Event_Gdbr_Enter() { button_enter(but_gdbr, img_gdbr); }
  void Event_Gdbr_Exit() { button_exit(but_gdbr, img_gdbr); }
  void Event_Gdbr_click() { button_click(but_gdbr, img_gdbr); }

  // ---- Pointer handlers: language rows (row 0 English .. 7 Russian) ----
  void Event_Lang_Enter(int row);
  void Event_Lang_Exit(int row);
  void Event_Lang_click(int row);
  void Event_LangEn_Enter() { Event_Lang_Enter(0); }
  void Event_LangEn_Exit() { Event_Lang_Exit(0); }
  void Event_LangEn_click() { Event_Lang_click(0); }
  void Event_LangGr_Enter() { Event_Lang_Enter(1); }
  void Event_LangGr_Exit() { Event_Lang_Exit(1); }
  void Event_LangGr_click() { Event_Lang_click(1); }
  void Event_LangDe_Enter() { Event_Lang_Enter(2); }
  void Event_LangDe_Exit() { Event_Lang_Exit(2); }
  void Event_LangDe_click() { Event_Lang_click(2); }
  void Event_LangFr_Enter() { Event_Lang_Enter(3); }
  void Event_LangFr_Exit() { Event_Lang_Exit(3); }
  void Event_LangFr_click() { Event_Lang_click(3); }
  void Event_LangEs_Enter() { Event_Lang_Enter(4); }
  void Event_LangEs_Exit() { Event_Lang_Exit(4); }
  void Event_LangEs_click() { Event_Lang_click(4); }
  void Event_LangIt_Enter() { Event_Lang_Enter(5); }
  void Event_LangIt_Exit() { Event_Lang_Exit(5); }
  void Event_LangIt_click() { Event_Lang_click(5); }
  void Event_LangPr_Enter() { Event_Lang_Enter(6); }
  void Event_LangPr_Exit() { Event_Lang_Exit(6); }
  void Event_LangPr_click() { Event_Lang_click(6); }
  void Event_LangRu_Enter() { Event_Lang_Enter(7); }
  void Event_LangRu_Exit() { Event_Lang_Exit(7); }
  void Event_LangRu_click() { Event_Lang_click(7); }

  // The part of the panel in use: the main row, or the language list or the information text
  // that slid in over it. It changes when a view has slid in and when it starts to slide out;
  // in between the main row's buttons are locked.
  enum class View { Main, Languages, Info };
  View open_view = View::Main;
  bool languages_open() const;
  bool info_open() const;

 private:
  void FinishedOpening(BusyHold busy);
  void CloseSettings2(BusyHold busy);
  void FinishedClosing(BusyHold busy);
  void ClickMusic2(BusyHold busy);
  void ClickSound2(BusyHold busy);
  void OpenLanguages2(BusyHold busy);
  void FinishedOpeningLanguages(BusyHold busy);
  void CloseLanguages2(BusyHold busy);
  void FinishedClosingLanguages(BusyHold busy);
  void OpenInfo2(BusyHold busy);
  void FinishedOpeningInfo(BusyHold busy);
  void CloseInfo2(BusyHold busy);
  void FinishedClosingInfo(BusyHold busy);
  void ClickGdbr2(BusyHold busy);
  void ClickButtonLanguage2(int which, BusyHold busy);

  void read_input();
  void apply_size_class();
  void show_ticks(int row);
  void place_language_rows();
  // Leaves joystick mode or, in a TV build, highlights the touched item first.
  bool touch_begin(int tv_highlight);
  void highlight(int which);
  void slide_to(float y, float seconds, BusyHold busy, void (settings::*done)(BusyHold));
  void cursor_to(const H<engine::Object>& spot) const;
  void color_main_row(const H<engine::Image>& pressed);
  // OK, music, sound, language, information and consent except `keep`: deactivated and not
  // interactable (a sub-view opens), or normal and interactable again.
  void lock_main_row(const H<engine::Image>& keep, bool locked);
  void button_enter(const H<engine::Button>& b, const H<engine::Image>& img);
  void button_exit(const H<engine::Button>& b, const H<engine::Image>& img);
  void button_click(const H<engine::Button>& b, const H<engine::Image>& img);
  void play(const H<engine::AudioSource>& s) const;

  // The busy flag, held by each press and slide of the panel; the consent screen's hold waits
  // here until the screen comes back (Return_ClickGdbr).
  BusyHolds busy_{movingnow};
  BusyHold consent_;
};

}  // namespace vellmira
