// Templates of text entry and e-mail export: the e-mail address screen with its list, message
// panel and privacy notice; the on-screen keyboard with its two pages of keys; the export
// driver's status panel.
#include "src/scenes/textentry_templates.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/platform/paths.h"
#include "engine/scene/scene.h"
#include "src/core/globals.h"
#include "src/core/screen_classes.h"
#include "src/scenes/kit.h"
#include "src/textentry/input_emails.h"
#include "src/textentry/input_emails_internet.h"
#include "src/textentry/keyboard.h"
#include "src/textentry/keyboard_keys.h"
#include "src/textentry/textentry.h"

namespace vellmira::scenes {

namespace {

using engine::clip;
using engine::Object;
using engine::trigger;
using engine::Vec2;

// build_keyboard is registered under this name, and a creator of the keyboard has to ask for
// exactly this text. The other two templates take their names from the kTemplate constant of their
// own class instead.
constexpr const char* kKeyboardTemplate = "Template_Keyboard";

// Alpha and height of `path` between two keys.
std::vector<engine::AnimTrack> fade_move(const std::string& path, float a0, float a1, float y0,
                                         float y1, float d) {
  // Both tracks have their keys at 0 and d, so the fade and the slide start and end together. With
  // d = 0 the two keys coincide, which is how the resting states get a clip that merely holds one
  // pose; their callers pass equal start and end values for that.
  return {engine::track_group_alpha(path, {{0, a0}, {d, a1}}),
          engine::track_pos_y(path, {{0, y0}, {d, y1}})};
}

// Makes an image that takes no pointer hits. Icons and check marks laid over a button go through
// here, because an image that caught the hit would keep it from the button underneath.
Object* plain(Object& parent, const std::string& name, Vec2 pos, Vec2 size, engine::Color c,
              const std::string& sprite = "") {
  Object* o = kit::image_object(parent, name, pos, size, c, sprite);
  o->get<engine::Image>()->raycast_target = false;
  return o;
}

std::string read_file(const std::filesystem::path& p) {
  // Opened as binary so that the bytes come through without newline translation.
  std::ifstream in(p, std::ios::binary);
  // A file that can't be opened gives an empty string, the same result as an empty file.
  // policy_text relies on this and treats both as a missing notice.
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The privacy notice of a language, the English one when that language has none.
std::string policy_text(int language) {
  const std::filesystem::path dir = engine::data_root() / "data" / "privacy";
  // Language numbers start at 1, so 0 and negative values are read as 1 before the file code is
  // looked up.
  std::string code(language_file_code(language < 1 ? 1 : language));
  // An empty code is caught before the path is built, otherwise the name would become just ".txt".
  // Both this case and an unreadable file leave the text empty and lead to the English fallback on
  // the next line. If en.txt can't be read either, the result is empty and the notice shows no
  // text.
  std::string text = code.empty() ? std::string() : read_file(dir / (code + ".txt"));
  if (text.empty()) text = read_file(dir / "en.txt");
  return text;
}

// ---------------------------------------------------------------------------------------
// E-mail address screen

namespace {

// The field row at the top of the history list: the text field and, over it, the button that
// takes taps while another item is highlighted.
void address_field_row(Object* list, input_emails* s) {
  // The callbacks are bound through a handle rather than the raw pointer, so that an event
  // arriving after the component is gone doesn't call into it.
  const engine::Handle<input_emails> h = s;
  Object* input_row = kit::node(*list, "input_row", {0, 230}, {1000, 96});
  s->cvg_input = input_row->add<engine::CanvasGroup>();
  s->cvg_input->alpha = 0;
  s->img_input = kit::image(*input_row, kit::kButtonNormal, "button", false);
  // The field is 960 x 80 inside a row of 1000 x 96, so the row's own button image shows as a
  // border, 20 units at the sides and 8 above and below. That lets the row and the field be tinted
  // separately through img_input and img_input_text.
  Object* field = kit::image_object(*input_row, "input_email", {0, 0}, {960, 80},
                                    kit::kButtonNormal, "input_field");
  auto* input = field->add<engine::InputField>();
  Object* field_text = kit::text_object(*field, "input_email_txt", {0, 0}, {920, 70}, "", 38,
                                        kit::kInk, engine::TextAlignment::middle_left);
  // The input field writes what is typed into this label. The screen keeps the same label as
  // input_email_txt, so both refer to one text object.
  input->text_label = field_text->get<engine::Text>();
  s->input_email = input;
  s->input_email_txt = field_text->get<engine::Text>();
  s->img_input_text = field->get<engine::Image>();
  kit::on_pointer(*field, {.enter = engine::call_while_alive(h, &input_emails::Event_Email_Enter),
                           .exit = engine::call_while_alive(h, &input_emails::Event_Email_Exit)});
  // Created after the field, so it lies on top of it and covers the whole row. It starts with both
  // its raycast target and its button switched off, which lets pointer events reach the field
  // below; both have to be on for the row to act as a button.
  Object* over = kit::image_object(*input_row, "email_button", {0, 0}, {1000, 96}, kit::kClear);
  over->get<engine::Image>()->raycast_target = false;
  auto* over_button = over->add<engine::Button>();
  over_button->interactable = false;
  s->email_button = over_button;
  kit::on_pointer(*over, {.enter = engine::call_while_alive(h, &input_emails::Event_EmailButton_Enter),
                          .exit = engine::call_while_alive(h, &input_emails::Event_EmailButton_Exit),
                          .click = engine::call_while_alive(h, &input_emails::Touch_ClickEmailInput)});
}

// The five rows of the address history under the field.
void address_history(Object* list, input_emails* s) {
  const engine::Handle<input_emails> h = s;
  // Rows count from 1, and the same k serves as array index and as the argument of the three
  // handlers. Each row is 92 below the last and 84 high, leaving a gap of 8: k = 1 lies at y = 138
  // and k = 5 at -230, whose lower edge, -272, is still inside the 560-high list.
  for (int k = 1; k <= 5; ++k) {
    Object* row = kit::image_object(*list, "email_row" + std::to_string(k), {0, 230.0f - 92.0f * k},
                                    {1000, 84}, kit::kButtonNormal, "button");
    s->cvg_email[k] = row->add<engine::CanvasGroup>();
    // The rows start transparent and with empty labels; the object stays active, so showing a row
    // is a matter of its canvas group's alpha.
    s->cvg_email[k]->alpha = 0;
    s->img_email[k] = row->get<engine::Image>();
    Object* label = kit::text_object(*row, "email" + std::to_string(k), {0, 0}, {940, 76}, "", 36,
                                     kit::kInk, engine::TextAlignment::middle_left);
    s->email[k] = label->get<engine::Text>();
    kit::on_pointer(*row, {.enter = engine::call_while_alive(h, &input_emails::Event_EmailRow_Enter, k),
                           .exit = engine::call_while_alive(h, &input_emails::Event_EmailRow_Exit, k),
                           .click = engine::call_while_alive(h, &input_emails::Touch_ClickEmail, k)});
  }
}

// The address part: the exit button at the top left of the history list (left, up and back
// lead there from the field row), its title, and the list with the field row.
void address_part(Object* box, input_emails* s) {
  const engine::Handle<input_emails> h = s;
  Object* env = kit::stretched(*box, "envelope");
  s->cvh_envelope = env->add<engine::CanvasGroup>();
  plain(*env, "envelope_icon", {-320, 320}, {80, 80}, kit::kGold, "icon_envelope");
  kit::code_label(*env, "recent_title", {110, 320}, {760, 70}, "204|17", 38, kit::kCream,
                  engine::TextAlignment::middle_left);

  Object* list = kit::node(*env, "emails_box", {0, -20}, {1040, 560});
  s->emails_box = list;
  // Six resting heights for the list, indexed from 0 to 5. Place 0 is y = -20, where the list was
  // just created, and each further step raises it by 14, so place 5 is y = 50.
  for (int k = 0; k <= 5; ++k) s->boxplace[k] = {0, -20.0f + 14.0f * k};

  address_field_row(list, s);
  address_history(list, s);

  // The exit button is a child of the envelope group and not of the list, so moving emails_box
  // between its places leaves it where it is.
  Object* exit = kit::image_object(*env, "exit", {-430, 330}, {90, 90}, kit::kButtonNormal, "button_round");
  plain(*exit, "exit_icon", {0, 0}, {50, 50}, kit::kInk, "icon_close");
  s->exit = exit->get<engine::Image>();
  kit::on_pointer(*exit, {.enter = engine::call_while_alive(h, &input_emails::Event_Leave_Enter),
                          .exit = engine::call_while_alive(h, &input_emails::Event_Leave_Exit),
                          .click = engine::call_while_alive(h, &input_emails::Touch_ClickExit),
                          .down = engine::call_while_alive(h, &input_emails::Event_Leave_click)});
}

// The message panel over the address part (hidden until a message shows).
void address_message(Object* box, input_emails* s) {
  Object* msg = kit::image_object(*box, "rct_message", {0, 20}, {960, 110}, kit::kNightLight, "panel");
  msg->get<engine::Image>()->raycast_target = false;
  // Position, fade and text of the message are reached through separate fields: the panel object,
  // its canvas group, and on the label both the languageSet for coded messages and the plain Text.
  s->rct_message = msg;
  s->cvg_message = msg->add<engine::CanvasGroup>();
  s->cvg_message->alpha = 0;
  Object* msg_text = kit::code_label(*msg, "message", {0, 0}, {920, 100}, "204|3", 34, kit::kGoldLight);
  s->message = msg_text->get<languageSet>();
  s->message_text = msg_text->get<engine::Text>();
  // Hidden in two ways, by alpha 0 and by being inactive. Showing a message needs both undone.
  msg->set_active(false);
}

// The privacy notices, one per language, in a scrolled area; only the one shown is laid out.
void privacy_texts(Object* priv, input_emails* s) {
  // The text above one row of the tick box, decline and accept, left to right as the keys
  // go round them.
  Object* area = kit::node(*priv, "policy_area", {-10, 63}, {1000, 435});
  auto* view = area->add<engine::ScrollView>();
  Object* content = area->add_child("policy_content");
  // The content is anchored to the top edge of the area and has its pivot at the top, so a taller
  // notice grows downward and its first line stays at the top. The anchors span the full width,
  // which is why the size set later has 0 as its width.
  content->rect().anchor_min = {0, 1};
  content->rect().anchor_max = {1, 1};
  content->rect().pivot = {0.5f, 1};
  view->content = content;
  s->rct_big_text_content = content;
  struct Policy {
    // Each entry ties a notice's object name and language number to the field of input_emails that
    // will hold it, through a pointer to member. A single loop can then create all the notices; a
    // new language needs an entry here and a field in the class.
    const char* name;
    int language;
    engine::Handle<Object> input_emails::*field;
  };
  const Policy policies[] = {
      {"policy_en", 1, &input_emails::policy_en}, {"policy_gr", 2, &input_emails::policy_gr},
      {"policy_de", 3, &input_emails::policy_de}, {"policy_fr", 4, &input_emails::policy_fr},
      {"policy_sp", 5, &input_emails::policy_sp}, {"policy_it", 6, &input_emails::policy_it},
      {"policy_pr", 7, &input_emails::policy_pr}, {"policy_ru", 8, &input_emails::policy_ru}};
  // Clamped in the same way as in policy_text, so that the notice chosen for layout and the file
  // read for it belong to the same language. A number with no entry in the table lays out no
  // notice, and the content keeps its starting height.
  const int shown = globals::language <= 1 ? 1 : globals::language;
  // On a phone the notice is read at length: at the box's scale of its size class its capitals
  // stand at least 1.8 mm high.
  const float font = globals::GL_GUISIZE == size_class::kMediumScreen  ? 36
                     : globals::GL_GUISIZE == size_class::kSmallScreen ? 34
                                                                       : 28;
  // 435 is the height of the visible area, so the content is never shorter than what is seen,
  // whichever notice is laid out.
  float content_height = 435;
  for (const Policy& p : policies) {
    Object* o = kit::node(*content, p.name, {0, 0}, {960, 435});
    o->rect().anchor_min = o->rect().anchor_max = {0.5f, 1};
    o->rect().pivot = {0.5f, 1};
    // Only the language that will be shown is read and laid out.
    auto* t = kit::label(*o, p.language == shown ? policy_text(p.language) : std::string(), font,
                         kit::kCream, engine::TextAlignment::top_left);
    if (p.language == shown) {
      // The measured text height plus 20 units of room at the end, but at least the visible
      // height. A text of 1200 gives 1220 and can be scrolled; a text of 300 gives 435 and fits
      // without scrolling.
      const float height = std::max(435.0f, t->preferred_height() + 20);
      o->rect().size_delta.y = height;
      content_height = height;
    }
    // Every notice starts inactive, including the one that was laid out. Showing one means
    // activating the object stored in its field.
    o->set_active(false);
    s->*p.field = o;
  }
  content->rect().size_delta = {0, content_height};
  // The area spans x from -510 to 490. The bar, 14 wide and centred on 505, starts at 498, so it
  // stands 8 units clear of the text.
  s->scr_big_text = kit::scrollbar(*priv, "policy_scrollbar", {505, 63}, {14, 435}, *view);
  // Covers exactly the text area and is made by plain(), so it doesn't catch the drags meant for
  // the scroll view. It takes its colour from colorb, which build_address_screen must have set
  // before this runs; that colour has alpha 0, so the glow is invisible at first.
  s->img_big_text =
      plain(*priv, "policy_glow", {-10, 63}, {1000, 435}, s->colorb, "solid")->get<engine::Image>();
}

// The privacy notice: its title and text, the newsletter tick and the two answer buttons.
void privacy_notice(Object* box, input_emails* s) {
  const engine::Handle<input_emails> h = s;
  Object* priv = kit::stretched(*box, "privacy");
  s->cvh_privacy = priv->add<engine::CanvasGroup>();
  s->cvh_privacy->alpha = 0;
  kit::code_label(*priv, "privacy_title", {0, 330}, {900, 70}, "204|18", 42, kit::kGold);
  privacy_texts(priv, s);

  // The clear image gives the whole 460 x 170 area to the pointer, so a tap on the text works as
  // well as one on the box. The area ends at x = -90, which leaves room for the decline button
  // when that is enlarged.
  Object* tick = kit::image_object(*priv, "button_subscribe", {-320, -270}, {460, 170}, kit::kClear);
  s->button_subscribe = tick->get<engine::Image>();
  kit::on_pointer(*tick, {.enter = engine::call_while_alive(h, &input_emails::Event_Subscribe_Enter),
                          .exit = engine::call_while_alive(h, &input_emails::Event_Subscribe_Exit),
                          .click = engine::call_while_alive(h, &input_emails::Touch_ChangeSubscription),
                          .down = engine::call_while_alive(h, &input_emails::Event_Subscribe_Click)});
  s->checkbox_image = plain(*tick, "checkbox_image", {-200, 0}, {60, 60}, kit::kButtonNormal,
                            "checkbox_sprite_checked")
                          ->get<engine::Image>();
  // Room for four lines at the largest size class's font.
  Object* tick_text = kit::code_label(*tick, "checkbox_text", {35, 0}, {390, 225}, "204|19", 30,
                                      kit::kCream, engine::TextAlignment::middle_left);
  s->checkbox_text = tick_text->get<engine::Text>();

  // The answer buttons are drawn at half scale, so that the classes' 0.6 and 0.7 enlarge them
  // and they still keep apart.
  Object* ok = kit::button(
      *priv, "button_ok", {400, -270}, {420, 160}, "204|20", 72,
      {.enter = engine::call_while_alive(h, &input_emails::Event_SubscribeOk_Enter),
       .exit = engine::call_while_alive(h, &input_emails::Event_SubscribeOk_Exit),
       .click = engine::call_while_alive(h, &input_emails::Touch_AcceptPrivacyPolicy),
       .down = engine::call_while_alive(h, &input_emails::Event_SubscribeOk_click)},
      "button");
  // Half scale turns 420 x 160 into 210 x 80 and the font of 72 into 36. At a scale of 0.7 each
  // button is 294 wide: decline spans -67 to 227 and accept 253 to 547, so 26 units remain between
  // them and accept stays inside the box's edge at 560.
  ok->rect().scale = {0.5f, 0.5f, 1};
  s->button_ok = ok->get<engine::Image>();
  Object* no = kit::button(
      *priv, "button_no", {80, -270}, {420, 160}, "204|21", 72,
      {.enter = engine::call_while_alive(h, &input_emails::Event_SubscribeNo_Enter),
       .exit = engine::call_while_alive(h, &input_emails::Event_SubscribeNo_Exit),
       .click = engine::call_while_alive(h, &input_emails::Touch_DenyPrivacyPolicy),
       .down = engine::call_while_alive(h, &input_emails::Event_SubscribeNo_click)},
      "button");
  no->rect().scale = {0.5f, 0.5f, 1};
  s->button_no = no->get<engine::Image>();
  priv->set_active(false);
}

// The animations: come in from below, send upward, go back downward.
void address_animator(Object& root, input_emails* s) {
  auto* an = root.add<engine::Animator>();
  auto& l = an->add_layer();
  const float d = 0.35f;
  using engine::AnimEvent;
  // The pose matches how build_address_screen creates main_box, transparent and at y = -60, so
  // entering the default state changes nothing on screen. The tracks find the box by its name, so
  // renaming main_box means changing it here too.
  int hidden = an->add_state(l, "hidden", clip("hidden", 0, fade_move("main_box", 0, 0, -60, -60, 0)));
  // The event at time d fires as the box arrives, so JustCameIn runs once the slide is over and
  // not when it starts.
  int comein = an->add_state(l, "comein",
                             clip("comein", d, fade_move("main_box", 0, 1, -260, 0, d),
                                  {AnimEvent{0, "PlaySlide"}, AnimEvent{d, "JustCameIn"}}));
  int in = an->add_state(l, "in", clip("in", 0, fade_move("main_box", 1, 1, 0, 0, 0)));
  // The box leaves upward for a send and downward for going back. The finishing handlers sit at
  // the end of their clips, so the work they do waits until the box has faded out.
  int send = an->add_state(l, "send",
                           clip("send", d, fade_move("main_box", 1, 0, 0, 260, d),
                                {AnimEvent{0, "PlaySlide"}, AnimEvent{d, "ClickEmailFinish"}}));
  int goback = an->add_state(l, "goback",
                             clip("goback", d, fade_move("main_box", 1, 0, 0, -260, d),
                                  {AnimEvent{0, "PlaySlide"}, AnimEvent{d, "ClickExitFinish"}}));
  int gone = an->add_state(l, "gone", clip("gone", 0, fade_move("main_box", 0, 0, -60, -60, 0)));
  an->add_transition(l, hidden, comein, {trigger("comein")});
  // With no trigger and the last argument true, the step is taken when the clip has run out. The
  // same form leads from send and goback to gone.
  an->add_transition(l, comein, in, {}, true);
  // Send and goback are only left for from the resting state, so neither exit starts from the
  // middle of the entrance.
  an->add_transition(l, in, send, {trigger("send")});
  an->add_transition(l, in, goback, {trigger("goback")});
  an->add_transition(l, send, gone, {}, true);
  an->add_transition(l, goback, gone, {}, true);
  // The source -1 names no single state: reset leads back to hidden from wherever the animation
  // stands. It is also the way out of gone, which has no transition of its own, and makes a second
  // comein possible.
  an->add_transition(l, -1, hidden, {trigger("reset")});
  l.default_state = hidden;
  // Events are matched by name, so these strings have to equal the ones in the clips above.
  an->bind_event("PlaySlide", s, &input_emails::PlaySlide);
  an->bind_event("JustCameIn", s, &input_emails::JustCameIn);
  an->bind_event("ClickEmailFinish", s, &input_emails::ClickEmailFinish);
  an->bind_event("ClickExitFinish", s, &input_emails::ClickExitFinish);
  s->tanimator = an;
}

// The screen's sounds.
void address_sounds(Object& root, input_emails* s) {
  s->sound_select = kit::sound(root, "email_sound_select", "select");
  s->sound_ok = kit::sound(root, "email_sound_ok", "ok");
  s->sound_slide = kit::sound(root, "email_sound_slide", "slide");
  s->sound_wrong = kit::sound(root, "email_sound_wrong", "wrong");
  s->sound_click = kit::sound(root, "email_sound_click", "click");
  s->sound_completed = kit::sound(root, "email_sound_completed", "completed");
}

}  // namespace

void build_address_screen(Object& root) {
  root.rect().stretch();
  // Added before the parts are built, because each of the functions below stores its objects in
  // the fields of this component.
  auto* s = root.add<input_emails>();

  // Created before main_box, so the backdrop lies behind it. It starts clear; full_color and
  // empty_color are the two ends for darkening it.
  Object* shadow = kit::backdrop(root, "hide_everything", kit::kClear);
  s->hide_everything = shadow->get<engine::Image>();
  s->full_color = kit::kDim;
  s->empty_color = kit::kClear;

  // 770 high, so that the size classes' 1.2 and 1.4 keep it on a 1080-unit screen.
  Object* box = kit::image_object(root, "main_box", {0, -60}, {1120, 770}, kit::kPanelSolid, "panel");
  // The animator fades the box through this canvas group. Starting at 0 keeps the box unseen until
  // comein plays.
  box->add<engine::CanvasGroup>()->alpha = 0;
  s->main_box = box;
  s->clr_normal = kit::kButtonNormal;
  s->clr_selected = kit::kButtonSelected;
  s->clr_pressed = kit::kButtonPressed;
  s->inpt_normal = kit::kButtonNormal;
  s->inpt_selected = kit::kGoldLight;
  s->inptin_selected = engine::Color::rgb8(255, 244, 220);
  s->inpt_pressed = kit::kButtonPressed;
  s->sub_normal = kit::kButtonNormal;
  s->sub_selected = kit::kButtonSelected;
  s->sub_pressed = kit::kButtonPressed;
  // Yellow with alpha 0. It has to be set before privacy_notice is called, which copies it into
  // the glow over the text.
  s->colorb = {1, 1, 0, 0};

  // The message is built after the address part and so is drawn over it. The privacy notice comes
  // last of the three and lies on top of both.
  address_part(box, s);
  address_message(box, s);
  privacy_notice(box, s);
  address_animator(root, s);
  address_sounds(root, s);
}

// ---------------------------------------------------------------------------------------
// On-screen keyboard

// Place of key `k` on its page (page area 1920 x 740, centre origin) and its size.
void key_place(const keys::Key& k, Vec2& pos, Vec2& size, std::string& sprite) {
  // Keys are 150 wide on a step of 170, which leaves gaps of 20. Rows count from 1, so the first
  // entry of kRowY is only a filler that lets k.row be used as the index directly.
  constexpr float kStep = 170, kRowY[5] = {0, 270, 90, -90, -270};
  size = {150, 150};
  sprite = "key";
  const float y = kRowY[k.row];
  // These rows start at the left edge column: position 0 is at x = -850 and position 1 at -680.
  // Row 2 starts half a step further right, at -765, so its keys sit between those of the rows
  // around it.
  if (k.row == 1 || k.row == 3) {
    pos = {-850 + kStep * k.position, y};
  } else if (k.row == 2) {
    pos = {-765 + kStep * k.position, y};
    if (k.position == 9) pos.x += 85, size = {320, 150}, sprite = "key_wide";
  } else {
    // Under the row above as the keys move: the page key under caps, the space bar under z to
    // m, then the two dashes under @ and the dot and the exit key under the second caps.
    constexpr float kRow4X[5] = {-850, -170, 510, 680, 850};
    pos = {kRow4X[k.position], y};
    if (k.position == 0 || k.position == 4) sprite = "key_wide";
    // The space bar covers seven columns less one gap: 7 * 170 - 20 = 1170. Centred on -170 it
    // runs from -755 to 415, which leaves the usual 20 to the page key ending at -775 and to the
    // key starting at 435.
    if (k.position == 1) size = {7 * kStep - 20, 150}, sprite = "key_space";
  }
  // Applied last, so a caps key gets this size and sprite whatever its row chose before.
  if (k.kind == keys::Kind::Caps) size = {150, 150}, sprite = "key_wide";
}

// The icon or text on a key.
void key_face(Object& key, const keys::Key& k, keyboard& kb) {
  const std::string name = k.name;
  const char* icon = nullptr;
  if (name == "back1" || name == "back2") icon = "icon_key_back";
  else if (name == "return1" || name == "return2") icon = "icon_key_return";
  else if (k.kind == keys::Kind::Caps) icon = "icon_key_caps";
  else if (name == "exit1" || name == "exit2") icon = "icon_key_exit";
  // Keys with an icon return here, so they get no text label and no entry in letter_labels.
  if (icon) {
    plain(key, "icon_" + name, {0, 0}, {70, 70}, kit::kInk, icon);
    return;
  }
  // A key shows the text it types unless it is one of the cases below: the two page keys show
  // where they lead, and a space key is left blank.
  std::string face = k.types;
  if (name == "numbers") face = "123";
  else if (name == "letters") face = "abc";
  else if (k.kind == keys::Kind::Character && face == " ") face = "";
  Object* t = kit::text_object(key, k.kind == keys::Kind::Letter ? "text_" + name : "label_" + name,
                               {0, 0}, {140, 140}, face, 64, kit::kInk);
  // Only letter keys keep their label, stored under the key's name, so the keyboard can reach the
  // text of a letter without searching the object tree.
  if (k.kind == keys::Kind::Letter) kb.letter_labels[name] = t->get<engine::Text>();
}

void build_keyboard(Object& root) {
  root.rect().stretch();
  auto* kb = root.add<keyboard>();
  engine::Handle<keyboard> h = kb;
  // Takes every tap outside the keys while the keyboard is up.
  kit::backdrop(root, "keyboard_blocker", kit::kClear);

  // Anchored to the top of the screen but with its pivot at its own lower edge. That edge lies
  // 1040 below the top and the upper edge 300 below it; on a 1080-unit screen this leaves 40 units
  // free at the bottom.
  Object* body = kit::node(root, "the_keyboard", {0, -1040}, {1920, 740});
  body->rect().anchor_min = body->rect().anchor_max = {0.5f, 1};
  body->rect().pivot = {0.5f, 0};
  body->add<engine::CanvasGroup>()->alpha = 0;
  kb->the_keyboard = body;
  Object* back = kit::stretched(*body, "keyboard_back");
  kb->keyboard_back = kit::image(*back, kit::kPanel, "panel", true);

  Object* up = kit::node(*body, "keyboard_up", {0, -75}, {1800, 130});
  up->rect().anchor_min = up->rect().anchor_max = {0.5f, 1};
  kb->keyboard_up = up->add<engine::CanvasGroup>();
  kit::image(*up, kit::kButtonNormal, "input_field", false);
  Object* label = kit::text_object(*up, "label_text", {0, 0}, {1740, 110}, "", 52, kit::kInk,
                                   engine::TextAlignment::middle_left);
  kb->label_text = label->get<engine::Text>();
  up->set_active(false);

  // Indexed by the page number of a key, 1 for letters and 2 for numbers; entry 0 stays null. A
  // key with any other page number would have no parent to be placed on.
  Object* pages[3] = {nullptr, nullptr, nullptr};
  for (int p = 1; p <= 2; ++p) {
    // Anchored to the bottom of the body and raised by 370, half of its height of 740, so that
    // each page covers the body exactly. Both pages share this place and only one is meant to be
    // active.
    Object* page = kit::node(*body, p == 1 ? "keyboard_letters" : "keyboard_numbers", {0, 370},
                             {1920, 740});
    page->rect().anchor_min = page->rect().anchor_max = {0.5f, 0};
    auto* g = page->add<engine::CanvasGroup>();
    (p == 1 ? kb->keyboard_letters : kb->keyboard_numbers) = g;
    pages[p] = page;
  }
  const keys::Key* all = keys::all_keys();
  for (int i = 0; i < keys::kKeyCount; ++i) {
    const keys::Key& k = all[i];
    Vec2 pos, size;
    std::string sprite;
    key_place(k, pos, size, sprite);
    const engine::Color normal = k.kind == keys::Kind::Function ? kb->clr_normal2 : kb->clr_normal;
    Object* key = kit::image_object(*pages[k.page], std::string("but_") + k.name, pos, size, normal, sprite);
    // Stored by name across both pages, so names must be unique: a second key with the same name
    // would replace the first in this map. That is why keys present on both pages carry a number,
    // such as back1 and back2.
    kb->buttons[k.name] = key->get<engine::Image>();
    key_face(*key, k, *kb);
    const std::string name = k.name;
    // All keys share the same four handlers and are told apart by the name passed along, which is
    // also the index into buttons.
    kit::on_pointer(*key, {.enter = engine::call_while_alive(h, &keyboard::Event_Button_Enter, name),
                           .exit = engine::call_while_alive(h, &keyboard::Event_Button_Exit, name),
                           .click = engine::call_while_alive(h, &keyboard::Touch_Button, name),
                           .down = engine::call_while_alive(h, &keyboard::Event_Button_click, name)});
  }
  // Letters is the page shown first. The numbers page is switched off only after the loop has
  // filled it.
  pages[2]->set_active(false);

  auto* an = root.add<engine::Animator>();
  auto& l = an->add_layer();
  using engine::AnimEvent;
  auto alpha = [](float a0, float a1, float d) {
    return std::vector<engine::AnimTrack>{engine::track_group_alpha("the_keyboard", {{0, a0}, {d, a1}})};
  };
  int out = an->add_state(l, "out", clip("out", 0, alpha(0, 0, 0)));
  // FinishComeIn and FinishGoOut sit at the very end of their clips, so their event times must
  // follow the durations: changing 0.25 or 0.2 means changing it in the clip, the track and the
  // event.
  int comein = an->add_state(l, "comein",
                             clip("comein", 0.25f, alpha(0, 1, 0.25f),
                                  {AnimEvent{0, "PlaySlide"}, AnimEvent{0.25f, "FinishComeIn"}}));
  int in = an->add_state(l, "in", clip("in", 0, alpha(1, 1, 0)));
  int goout = an->add_state(l, "goout",
                            clip("goout", 0.2f, alpha(1, 0, 0.2f),
                                 {AnimEvent{0, "PlaySlide"}, AnimEvent{0.2f, "FinishGoOut"}}));
  int gone = an->add_state(l, "gone", clip("gone", 0, alpha(0, 0, 0)));
  an->add_transition(l, out, comein, {trigger("comein")});
  an->add_transition(l, comein, in, {}, true);
  an->add_transition(l, in, goout, {trigger("goout")});
  // Closing is possible during the fade-in as well, so a close asked for early need not wait for
  // the in state. There is no transition out of gone, so an instance that has closed isn't brought
  // back by another comein.
  an->add_transition(l, comein, goout, {trigger("goout")});
  an->add_transition(l, goout, gone, {}, true);
  l.default_state = out;
  an->bind_event("PlaySlide", kb, &keyboard::PlaySlide);
  an->bind_event("FinishComeIn", kb, &keyboard::FinishComeIn);
  an->bind_event("FinishGoOut", kb, &keyboard::FinishGoOut);
  kb->tanimator = an;

  kb->clr_normal = kit::kButtonNormal;
  kb->clr_normal2 = engine::Color::rgb8(200, 204, 220);
  kb->clr_selected = kit::kButtonSelected;
  kb->clr_pressed = kit::kButtonPressed;
  kb->clr_enabled_normal = engine::Color::rgb8(170, 220, 170);
  kb->clr_enabled_selected = engine::Color::rgb8(210, 240, 160);
  kb->clr_enabled_pressed = engine::Color::rgb8(110, 170, 90);
  // The fourth value is the alpha: 215 of 255 is about 84 percent opaque, so the screen behind
  // still shows through a little.
  kb->clr_dark_keyboard_seethrough = engine::Color::rgb8(10, 16, 36, 215);
  kb->sound_ok = kit::sound(root, "keyboard_sound_ok", "ok");
  kb->sound_wrong = kit::sound(root, "keyboard_sound_wrong", "wrong");
  kb->sound_slide = kit::sound(root, "keyboard_sound_slide", "slide");
  kb->sound_click = kit::sound(root, "keyboard_sound_click", "click");
}

// ---------------------------------------------------------------------------------------
// Export driver and status panel

void build_driver(Object& root) {
  root.rect().stretch();
  auto* d = root.add<input_emails_internet>();
  // Shown in the top band of the screen: the buttons that start an export stand along the
  // bottom of their cards, and the panel must not cover them.
  d->BaseX = 0, d->BaseY = 700, d->GotoY = 400;
  d->BaseRotation = -8, d->GotoRotation = 0;
  // The tilt is put on the root and not on the panel, so turning it back to GotoRotation also
  // swings the panel sideways around the root's pivot. The Base values are assigned first because
  // this line and the panel's position read them.
  root.rect().rotation = d->BaseRotation;

  Object* panel = kit::image_object(root, "inter_rct", {d->BaseX, d->BaseY}, {720, 210},
                                    kit::kPanel, "panel");
  panel->get<engine::Image>()->raycast_target = false;
  d->inter_rct = panel;
  d->int_all_cvg = panel->add<engine::CanvasGroup>();
  d->int_all_cvg->alpha = 0;
  // The panel only reports progress. Together with the raycast target switched off above, this
  // lets taps pass through to the screen underneath.
  d->int_all_cvg->blocks_raycasts = false;
  d->inter1 = plain(*panel, "inter1", {-90, 40}, {60, 60}, kit::kGold, "icon_star");
  d->inter2 = plain(*panel, "inter2", {0, 40}, {60, 60}, kit::kGold, "icon_star");
  d->inter3 = plain(*panel, "inter3", {90, 40}, {60, 60}, kit::kGold, "icon_star");
  // The failure and success icons take the same place as the middle star, so they are meant to
  // replace the stars and not to stand beside them.
  d->interno = plain(*panel, "interno", {0, 40}, {70, 70}, kit::kRed, "icon_close");
  d->interok = plain(*panel, "interok", {0, 40}, {70, 70}, kit::kGold, "icon_ok");
  // Leaves inter1 as the only icon active at the start. The loop goes over pointers to the
  // handles, hence the double dereference.
  for (auto* o : {&d->inter2, &d->inter3, &d->interno, &d->interok}) (*o)->set_active(false);
  Object* msg = kit::code_label(*panel, "int_message", {0, -50}, {680, 100}, "204|1", 28, kit::kCream);
  d->int_message = msg->get<languageSet>();
  // The message has a canvas group of its own, so its text can fade while the panel stays. Both
  // groups start at 0, and the text is visible only when both have been raised.
  d->int_message_cvg = msg->add<engine::CanvasGroup>();
  d->int_message_cvg->alpha = 0;

  d->sound_tick = kit::sound(root, "export_sound_tick", "tick");
  d->sound_wrong = kit::sound(root, "export_sound_wrong", "wrong");
  d->sound_slide = kit::sound(root, "export_sound_slide", "slide");
  d->sound_rechnormal = kit::sound(root, "export_sound_rechnormal", "rechnormal");
}

}  // namespace

// Has to run before any of the three screens is created by its template name. Registering only
// stores the build functions; the objects are made when a template is instantiated.
void register_textentry_templates() {
  engine::register_template(input_emails::kTemplate, build_address_screen);
  engine::register_template(kKeyboardTemplate, build_keyboard);
  engine::register_template(input_emails_internet::kTemplate, build_driver);
  install_textentry_hooks();
}

}  // namespace vellmira::scenes
