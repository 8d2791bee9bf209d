#pragma once
// The message box `popup`: a dimmed background and a box with a message and yes/no buttons
// or a single button. Opened from its template "Template_Popup" under the opener's canvas
// (open_popup below), it slides in, takes the input focus code 1, and on an answer slides
// out, runs the action bound to its `popupname` and destroys itself.
//
// Its answers call the owners' methods by name (src/core/named_methods.h): the box looks the
// owner object up by name ("Game", "testing_card", ...) when it answers and calls the method
// bound to the name in its answer table (popup.cpp) on that object's controller. The app binds
// the names in `register_app()`.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/language.h"
#include "src/core/named_methods.h"
#include "src/core/screen_util.h"

namespace vellmira {

class app_0_main;

namespace popup_actions {

NamedMethods<>& methods();

template <class T>
void bind(std::string_view qualified_name, void (T::*fn)()) {
  methods().bind(qualified_name, fn);
}

// Looks up the object `owner_object` by name and calls the bound method on it. Returns true
// when a method ran; a missing object, component or binding is skipped quietly.
bool call(std::string_view owner_object, std::string_view qualified_name);

// Every method name the box's answer table and the consent screen call.
std::vector<std::string> names_in_use();
// Those of them that nothing bound.
std::vector<std::string> unbound();
}  // namespace popup_actions

class popup : public engine::Behaviour {
 public:
  enum class enumPopupButtons : int { Yes_No = 0, Yes = 1 };

  // From the template.
  engine::Handle<engine::Image> black_back;
  engine::Color clr_black{0, 0, 0, 0.6f};
  engine::Handle<languageSet> ClanguageSet;
  engine::Handle<engine::Text> thetext;
  engine::Handle<engine::Object> button_yes_only;
  engine::Handle<engine::Object> button_yes;
  engine::Handle<engine::Object> button_no;
  engine::Color clr_normal{1, 1, 1, 1};
  engine::Color clr_selected{1, 0.85f, 0.4f, 1};
  engine::Color clr_pressed{0.8f, 0.3f, 0.2f, 1};
  engine::Handle<engine::Object> thebox;  // the box whose rect size is set
  engine::Handle<engine::CanvasGroup> cgroup;
  // Set by the opener.
  enumPopupButtons popupButtons = enumPopupButtons::Yes_No;
  std::string code;
  std::string popupname;
  // From the template.
  engine::Handle<engine::AudioSource> sound_select;
  engine::Handle<engine::AudioSource> sound_ok;
  engine::Handle<engine::AudioSource> sound_slide;
  engine::Handle<engine::AudioSource> sound_click;
  // Internal.
  bool movingnow = false;
  engine::Rect* cLayoutRect = nullptr;
  int joystickno = 0;
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;
  // The main menu when the box opens in scene "start" (found through hooks::main_menu_of);
  // the box keeps the reference and never reads it.
  engine::Handle<app_0_main> Capp_0_main;

  // Answers.
  void ClickOk();
  void ClickBack();
  void Touch_ClickOk();
  void Touch_ClickBack();
  // Pointer handlers.
  void Event_Yes_Enter();
  void Event_Yes_Exit();
  void Event_Yes_click();
  void Event_No_Enter();
  void Event_No_Exit();
  void Event_No_click();
  void Event_YesNo_Enter();
  void Event_YesNo_Exit();
  void Event_YesNo_click();
  void Activated_Touch();
  void Event_LoseJoystick();

  void awake() override;
  void start() override;
  void update() override;

  // Box sizes by size class (width; height for one line; extra per further line). The box
  // is never lower than its message needs: the message rect is the box less kTextMargin.
  static constexpr float kWidths[3] = {600, 900, 1000};
  static constexpr float kLineHeight = 190;
  static constexpr float kExtraLine = 42;
  static constexpr float kTextMargin = 116;
  // Box height for a message of `lines` lines that is `text_height` high.
  static float box_height(int lines, float text_height);

 private:
  void PopupShown();
  void SetButton(int which);
  void ClickOk2(BusyHold busy);
  void ClickBack2(BusyHold busy);
  void ClickOkLeave(BusyHold busy);
  void ClickBackLeave(BusyHold busy);
  void myTouchJoystick(int direction);
  void Activated_Joystick();
  void set_color(const engine::Handle<engine::Object>& button, engine::Color c);
  void play(const engine::Handle<engine::AudioSource>& s);
  void run_action(bool yes);

  // The busy flag, held by the box's step sequences: sliding in, and an answer's press,
  // slide-out and action.
  BusyHolds busy_{movingnow};
  BusyHold coming_in_;  // from awake() until start() hands it to the slide-in
};

// Opens the message box: instantiates `tmpl` (normally "Template_Popup") under `canvas`,
// sets the button set, text code and name, and activates it. Returns the box (nullptr when
// the template does not exist).
popup* open_popup(const engine::Template& tmpl, engine::Object* canvas,
                  popup::enumPopupButtons buttons, std::string code, std::string popupname);

}  // namespace vellmira
