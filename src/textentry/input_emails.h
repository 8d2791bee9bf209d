#pragma once
// The e-mail address screen `input_emails`: an input row for a new address and the five most
// recent addresses (the history of `globals`), a privacy notice with a newsletter tick before
// its first use, and the send decision. Created by the export driver from its template under
// the driver's canvas (the object is "input_emails(Clone)"); it reports exactly once to the
// driver, with ReturnFromEnvelope_SendEmail or ReturnFromEnvelope_CancelEmail, and destroys
// itself.
//
// Highlight numbers: on the list 1 the input row, 2..6 history rows 1..5, 10 the exit button;
// on the notice 1 accept, 2 deny, 3 the newsletter tick box. Input focus code 1 while up,
// 3 while a message shows.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/routine/routine.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/screen_util.h"

namespace vellmira {

class input_emails_internet;
class languageSet;

// The address check: the whole text must be one address (letters in either case). A text
// longer than kMaxEmailLength bytes is refused without matching.
inline constexpr std::size_t kMaxEmailLength = 254;
extern const char* const kEmailPattern;
bool is_valid_email_address(std::string_view s);
// An address without the blanks (spaces, tabs, line ends) around it.
std::string trimmed_address(std::string_view s);

class input_emails : public engine::Behaviour {
 public:
  // Its template; the screen is found by the name of the template's clone.
  inline static constexpr const char* kTemplate = "input_emails";
  // Frame, shadow.
  engine::Handle<engine::Object> main_box;
  engine::Handle<engine::Animator> tanimator;
  engine::Handle<engine::Image> hide_everything;
  engine::Color full_color{0, 0, 0, 0.6f}, empty_color{0, 0, 0, 0};
  // Input row.
  engine::Handle<engine::InputField> input_email;
  engine::Handle<engine::Text> input_email_txt;
  engine::Handle<engine::Image> img_input, img_input_text;
  engine::Handle<engine::CanvasGroup> cvg_input;
  engine::Handle<engine::Button> email_button;
  // History rows 1..5 (index 0 unused).
  std::array<engine::Handle<engine::Text>, 6> email{};
  std::array<engine::Handle<engine::Image>, 6> img_email{};
  std::array<engine::Handle<engine::CanvasGroup>, 6> cvg_email{};
  // List box and its places 0..5.
  engine::Handle<engine::Object> emails_box;
  std::array<engine::Vec2, 6> boxplace{};
  engine::Handle<engine::Image> exit;
  // Colour sets.
  engine::Color clr_normal{1, 1, 1, 1}, clr_selected{1, 0.85f, 0.4f, 1}, clr_pressed{0.8f, 0.3f, 0.2f, 1};
  engine::Color inpt_normal{1, 1, 1, 1}, inpt_selected{1, 0.92f, 0.7f, 1},
      inptin_selected{1, 0.96f, 0.85f, 1}, inpt_pressed{0.8f, 0.3f, 0.2f, 1};
  engine::Color sub_normal{1, 1, 1, 1}, sub_selected{1, 0.85f, 0.4f, 1}, sub_pressed{0.8f, 0.3f, 0.2f, 1};
  // Sounds.
  engine::Handle<engine::AudioSource> sound_select, sound_ok, sound_slide, sound_wrong, sound_click,
      sound_completed;
  // Message panel.
  engine::Handle<languageSet> message;
  engine::Handle<engine::Text> message_text;
  engine::Handle<engine::Object> rct_message;
  engine::Handle<engine::CanvasGroup> cvg_message;
  // Privacy notice.
  engine::Handle<engine::CanvasGroup> cvh_envelope, cvh_privacy;
  engine::Handle<engine::Image> img_big_text;
  engine::Handle<engine::Object> rct_big_text_content;
  engine::Handle<engine::Scrollbar> scr_big_text;
  engine::Handle<engine::Image> checkbox_image;
  std::string checkbox_sprite_checked = "checkbox_sprite_checked";
  std::string checkbox_sprite_unchecked = "checkbox_sprite_unchecked";
  engine::Handle<engine::Text> checkbox_text;
  engine::Handle<engine::Image> button_ok, button_no, button_subscribe;
  // Policy text objects by language.
  engine::Handle<engine::Object> policy_en, policy_fr, policy_de, policy_gr, policy_it, policy_pr,
      policy_ru, policy_sp;
  // On-screen keyboard.
  engine::Template Template_Keyboard{"Template_Keyboard"};

  // Own state.
  int emails_saved = 0;
  int whichemail = 0;
  std::string remember_email;
  int inputting = 0;
  int show_privacy_policy = 0;
  int subscribe_checkbox = 0;
  bool movingnow = false;
  engine::Handle<input_emails_internet> Cinput_emails_internet;
  engine::Handle<engine::Object> Canvas;
  float tholo = 0.6f;
  float AXIS_FREEZE_DELAY = 0.3f;
  float waituntil = 0;
  float UpDownAxisValue = 0;
  engine::Color colorb{1, 1, 0, 0};  // the scroll indicator's colour, alpha 0
  int remember_place = 1;

  // Opening, history, check.
  void SetInputEmailsInternet(input_emails_internet* this_input_emails_internet);
  void ShowEnvelope();
  engine::Routine ShowEnvelopeCo();
  void JustCameIn();
  void PlaySlide();
  void ExportEmailWroteNewEmail(std::string temail);
  void Touch_UpdateWroteEmail(std::string newname) { ExportEmailWroteNewEmail(std::move(newname)); }
  void Touch_RememberEmail(std::string tname);
  static bool IsValidEmailAddress(std::string_view s) { return is_valid_email_address(s); }
  void MyKeyboard(std::string_view whichone);

  // Privacy notice.
  void AcceptPrivacyPolicy();
  void DenyPrivacyPolicy();
  void ChangeSubscription();

  // Sending and leaving.
  void ClickEmail(int which, bool playsound);
  void ClickEmailFinish();
  void ClickExit();
  void ClickExitFinish();

  // Highlight, movement, message, shadow.
  void SelectButton(int which);
  void SetPrivacyButton(int which);
  void MovetoButton(int direction);
  void ShowMessage(const std::string& tcode);
  void ShowShadow();
  void HideShadow();
  void myTouchJoystick(int direction);
  void MovingScrollerNow();
  void SetInput() { SelectButton(1); }
  void SetEmail1() { SelectButton(2); }
  void SetEmail2() { SelectButton(3); }
  void SetEmail3() { SelectButton(4); }
  void SetEmail4() { SelectButton(5); }
  void SetEmail5() { SelectButton(6); }

  // Input modes.
  void Event_LoseJoystick();
  void Activated_Joystick();
  void Activated_Touch() { Event_LoseJoystick(); }

  // Pointer handlers.
  void Event_Leave_Enter();
  void Event_Leave_Exit();
  void Event_Leave_click();
  void Event_Email_Enter();
  void Event_Email_Exit();
  void Event_EmailButton_Enter();
  void Event_EmailButton_Exit();
  void Event_EmailRow_Enter(int row);  // Event_Email1_Enter .. Event_Email5_Enter
  void Event_EmailRow_Exit(int row);   // Event_Email1_Exit .. Event_Email5_Exit
  void Event_Subscribe_Enter();
  void Event_Subscribe_Exit();
  void Event_Subscribe_Click();
  void Event_SubscribeOk_Enter();
  void Event_SubscribeOk_Exit();
  void Event_SubscribeOk_click();
  void Event_SubscribeNo_Enter();
  void Event_SubscribeNo_Exit();
  void Event_SubscribeNo_click();

  // Touch handlers.
  void Touch_ClickEmail(int which);
  void Touch_ClickEmailInput();
  void Touch_ClickExit();
  void Touch_AcceptPrivacyPolicy();
  void Touch_DenyPrivacyPolicy();
  void Touch_ChangeSubscription();

  // The prompt "204|2" in the current language.
  static std::string prompt();

  void awake() override;
  void start() override;
  void update() override;

 private:
  // The busy flag, held by coming in (until the address row or the privacy notice is ready),
  // the privacy notice's answers, the subscription box and leaving (until the leave
  // animation's end). An address in hand holds it through address_, which its edit with the
  // system keyboard, its check and its sending each take anew: the edit until its end (which
  // lets the check it starts run free), the check until the address stands in the history,
  // sending until the send animation's end, and a check or a sending that fails until the
  // message panel they share has gone.
  BusyHolds busy_{movingnow};
  BusyHold coming_;
  BusyHold leaving_;
  BusyHold address_;

  engine::CanvasGroup* group_of(int h) const;
  void fade(engine::CanvasGroup* g, float to, float seconds, float delay = 0,
            std::function<void()> done = {});
  void slide_box(int place, float seconds, std::function<void()> done = {});
  void set_field_on(bool on);
  void OpenPrivacy(BusyHold busy);
  void PrivacyAppeared(BusyHold busy);
  void StartDecision();
  // The address row takes the input (highlighted in joystick mode) and the screen is free.
  void ready_at_address(BusyHold busy);
  void ClosePrivacy(bool accepted, BusyHold busy);
  void ClosePrivacy2(bool accepted, BusyHold busy);
  void InputtedEmail();
  void ClickEmailB();
  void ClickExit2();
  void ShowMessage2();
  void ShowMessage3();
  void ShowMessage4();
  // The end of the half second after an edit; an edit begun meanwhile is left as it is.
  void InputLater() {
    if (inputting == 2) inputting = 0;
  }
  void edit_address();
  // A privacy screen tap: false while busy; otherwise highlights `tv_button` in a TV build or
  // leaves joystick mode elsewhere.
  bool privacy_touch_begin(int tv_button);
  void play(const engine::Handle<engine::AudioSource>& s) const;
};

}  // namespace vellmira
