#pragma once
// The on-screen keyboard `keyboard` of TV builds: created by an opener from its template
// "Template_Keyboard" under the opener's canvas, it edits the shared
// `globals::keyboard_input_string`, holds the input focus code 5000 while open, and at its
// return writes the result into the edited text field and reports a kept text to the field's
// owner, found by the name of the field's object.
//
// Opening protocol (every opener): put the field's text into keyboard_input_string, create
// the keyboard (its awake() saves the focus code and highlight number), set keyboardSide,
// Canvas, selected_input_field, hasLabel, hasTitle and theTitle, then call prepare_ComeIn().
// open_keyboard() below does the last three steps.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/routine/routine.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/named_methods.h"
#include "src/core/screen_util.h"
#include "src/textentry/keyboard_keys.h"

namespace vellmira {

// The owners' report methods, called by name (src/core/named_methods.h); each takes the kept
// text. The app binds them in `register_app()`; the table of edited fields (keyboard.cpp) says
// which owner object and method hear each field.
namespace keyboard_owners {
NamedMethods<std::string>& methods();
template <class T>
void bind(std::string_view qualified_name, void (T::*fn)(std::string)) {
  methods().bind(qualified_name, fn);
}
// Finds the active object `owner_object` and calls the bound method on it; false when the
// object, its controller or the binding is missing.
bool call(std::string_view owner_object, std::string_view qualified_name, const std::string& text);
// Every method name of the table of edited fields, and those that nothing bound.
std::vector<std::string> names_in_use();
std::vector<std::string> unbound();
}  // namespace keyboard_owners

class keyboard : public engine::Behaviour {
 public:
  enum class enumKeyboardSide : int { Left = 0, Middle = 1, Right = 2 };

  // Set by the opener.
  engine::Handle<engine::InputField> selected_input_field;
  engine::Handle<engine::Object> Canvas;
  enumKeyboardSide keyboardSide = enumKeyboardSide::Left;
  bool hasLabel = false;
  bool hasTitle = true;
  std::string theTitle;
  // Shown greyed after the title while nothing is typed; Return with nothing typed then
  // cancels, so the field keeps the text it had (a default name stays, nothing is stored).
  std::string placeholder;

  // From the template.
  engine::Handle<engine::Text> label_text;
  engine::Handle<engine::CanvasGroup> keyboard_up;
  engine::Handle<engine::Object> the_keyboard;
  engine::Handle<engine::Image> keyboard_back;
  engine::Color clr_dark_keyboard_seethrough{0.02f, 0.03f, 0.08f, 0.85f};
  engine::Handle<engine::Animator> tanimator;
  engine::Handle<engine::CanvasGroup> keyboard_letters, keyboard_numbers;
  engine::Handle<engine::AudioSource> sound_ok, sound_wrong, sound_slide, sound_click;
  engine::Color clr_normal{1, 1, 1, 1}, clr_normal2{0.8f, 0.8f, 0.85f, 1},
      clr_selected{1, 0.85f, 0.4f, 1}, clr_pressed{0.8f, 0.3f, 0.2f, 1},
      clr_enabled_normal{0.6f, 0.9f, 0.6f, 1}, clr_enabled_selected{0.8f, 1, 0.6f, 1},
      clr_enabled_pressed{0.4f, 0.7f, 0.3f, 1};
  // Key images `but_<key name>` and letter labels `text_<letter>`, by key name.
  std::map<std::string, engine::Handle<engine::Image>, std::less<>> buttons;
  std::map<std::string, engine::Handle<engine::Text>, std::less<>> letter_labels;

  // State.
  bool movingnow = false;
  int dialogue_open = 0;
  int joystickno = 0;
  std::string keyboard_input_string;  // the text at opening
  std::string field_text_at_opening;  // what a cancel puts back into the field
  bool saveinputfield = false;
  int keyboard_showing = 1;
  bool capslock = false;
  std::string currentbutton;
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.2f;

  // Opening and return.
  void Set_Canvas(engine::Object* tobj) { Canvas = tobj; }
  void Set_InputFiled(engine::InputField* input_fld) {
    selected_input_field = input_fld;
    field_text_at_opening = input_fld ? input_fld->text : std::string();
  }
  // Sets the placeholder and shows it in the label at once.
  void set_placeholder(std::string text);
  void prepare_ComeIn();
  engine::Routine prepare_ComeInCo();
  void PlaySlide();
  void FinishComeIn();
  void prepare_GoOut();
  engine::Routine prepare_GoOutCo();
  void FinishGoOut();
  void Event_LoseJoystick();
  void Activated_Joystick();
  void Activated_Touch();

  // Highlight and pointer.
  void SelectButtons(std::string_view whichbutton);
  void Event_Button_Enter(std::string_view button);
  void Event_Button_Exit(std::string_view button);
  void Event_Button_click(std::string_view button);
  void Touch_Button(std::string_view thebutton);

  // Keys.
  void ClickButton(std::string_view thebutton);
  void ClickButton2(BusyHold busy);
  void Click_Back();
  void Click_CapsLock();
  void Click_Numbers();
  void Click_Numbers2();
  void Click_Numbers3();
  void Click_Letters();
  void Click_Letters2();
  void Click_Letters3();
  void Click_Exit0();
  void Click_Exit1();
  void Click_Return();
  void Click_Exit();
  void Update_Selected_Input_Field();
  void Play_select();

  // Navigation.
  void myTouchJoystick(int direction);

  // The label line: the grey title (with a colon) and the text under edit.
  std::string label_line() const;

  void awake() override;
  void update() override;

 private:
  void tint(std::string_view key, engine::Color c);
  engine::Color normal_colour(const keys::Key& k) const;
  engine::Color selected_colour(const keys::Key& k) const;
  void reset_page_colours();
  void page_change(bool to_numbers);
  void page_change2(bool to_numbers);
  void page_change3(bool to_numbers);
  void play(const engine::Handle<engine::AudioSource>& s) const;
  // Whether `typed` still fits the field's character limit after the text under edit.
  bool fits(std::string_view typed) const;

  // The busy flag, held by each key press and by coming in, a page change and going out,
  // which end at an animation event or a fade and keep their holds in fields until then.
  BusyHolds busy_{movingnow};
  BusyHold coming_in_, paging_, going_out_;
};

// Steps 3 to 5 of the opening protocol for an opener whose field text is already in
// keyboard_input_string: creates the keyboard from `tmpl` under `canvas`, places it on the
// left with a label and the title, and starts its come-in. Null when it cannot be created.
keyboard* open_keyboard(engine::Object* canvas, const engine::Template& tmpl,
                        engine::InputField* field, const std::string& title);

}  // namespace vellmira
