// The panels of scene "start" that the main menu opens: the settings panel ("Settings"), the
// trophies panel ("Trophies") and the profile cards ("Karteles"), and the date picker template
// "Template_FindDate" that the profile cards (and the main menu's test opener) create.
#include "src/scenes/start_panels.h"

#include <array>
#include <string>

#include "engine/scene/scene.h"
#include "src/core/globals.h"
#include "src/readings/names.h"
#include "src/scenes/kit.h"
#include "src/scenes/popup_template.h"
#include "src/start/app_0_main.h"
#include "src/start/date_picker.h"
#include "src/start/karteles.h"
#include "src/start/settings_panel.h"
#include "src/start/trophies.h"

namespace vellmira::scenes {

namespace {

using engine::Object;
using engine::Vec2;

// Shorthand for fetching a component of an object. Despite the name it is not tied to images: the
// settings panel fetches its Buttons through it too.
template <class T>
T* img(Object* o) {
  return o->get<T>();
}

// Takes an object's Image out of pointer hit testing, so that a decorative picture does not steal
// events from the object that handles them. An object without an Image is left as it is.
void no_hits(Object* o) {
  if (auto* i = o->get<engine::Image>()) i->raycast_target = false;
}

// Both anchors sit on one point, the middle of the parent's bottom edge, so the object keeps its
// own size and its y counts upward from that edge.
void anchor_bottom(Object* o) { o->rect().set_anchors({0.5f, 0}, {0.5f, 0}); }

// A light plate inside a card's frame, so that dark texts and icons read on it.
void inner_plate(Object& card, float margin) {
  Object* plate = kit::stretched(card, "Plate");
  // On a stretched object size_delta is added to the parent's size, so the margin is taken off
  // twice, once for each side. With a margin of 36, a 1500 x 920 box gets a plate of 1428 x 848.
  // Callers add the plate before the card's other children, so that those draw over it.
  plate->rect().size_delta = {-2 * margin, -2 * margin};
  kit::image(*plate, kit::kCream, "solid", false);
}

// ---------------------------------------------------------------- settings panel

constexpr std::array<const char*, settings::kLanguages> kLanguageNames = {
    "English", "Ελληνικά", "Deutsch", "Français", "Español", "Italiano", "Português", "Русский"};
// These codes complete the names of the flag sprites and of the row's label and tick, as in
// flag_gr, so they must match the sprites and not the ISO codes (Greek is gr here, Portuguese pr).
// The three language arrays share one index. If kLanguages grows, forgotten entries become null
// without a compile error, and joining a null to a std::string is undefined behaviour.
constexpr std::array<const char*, settings::kLanguages> kLanguageCodes = {"en", "gr", "de", "fr",
                                                                          "es", "it", "pr", "ru"};
constexpr std::array<const char*, settings::kLanguages> kLanguageRows = {
    "LangEn", "LangGr", "LangDe", "LangFr", "LangEs", "LangIt", "LangPr", "LangRu"};

// A main-row button of the panel: pointer colours through `enter`/`exit`/`down`, its action
// through the button's click (which a button that is not interactable does not give).
Object* settings_button(Object& panel, const std::string& name, float x, const char* sprite,
                        kit::PointerFns fns, std::function<void()> touch) {
  // 72 units: the open panel shows 120 units of itself, which the row fills in size class 2
  // (scale 1.5) without leaving the screen's top edge.
  Object* b = kit::button(panel, name, {x, 60}, {72, 72}, "", 0, std::move(fns), sprite);
  // With the centre 60 above the panel's bottom edge, a 72 unit button covers 24 to 96 of the 120
  // units that show. Grown 1.5 times about its centre it is 108 high and covers 6 to 114.
  anchor_bottom(b);
  // The Button is used without a null test, so kit::button has to put one on every object it
  // returns.
  b->get<engine::Button>()->on_click.push_back(std::move(touch));
  return b;
}

// Builds one row per language and stores each row's label and tick in settings under the
// language's index. The list spans 130 to 610 above the panel's bottom edge, which keeps it clear
// of the button row. Eight rows, 60 apart, run from y 210 down to -210; being 56 high, they reach
// 238 and -238 and just fit the 480 unit list. A ninth would stick out below.
void build_language_list(Object& panel, settings& s) {
  engine::Handle<settings> h = &s;
  Object* list = kit::node(panel, "MoreLanguage", {0, 370}, {900, 480});
  anchor_bottom(list);
  for (int i = 0; i < settings::kLanguages; ++i) {
    Object* row = kit::node(*list, kLanguageRows[i], {0, 210 - 60.0f * i}, {620, 56});
    // The clear image gives the row a hit area of its own, so the pointer works over the full 620
    // x 56 units and not just over the visible parts.
    kit::image(*row, kit::kClear, "", true);
    // The click handler takes the language index plus 10, while the enter, exit and down handlers
    // take the plain index. For Deutsch, index 2, the click passes 12 and the others pass 2.
    const int which = 10 + i;
    kit::on_pointer(*row, {.enter = engine::call_while_alive(h, &settings::Event_Lang_Enter, i),
                           .exit = engine::call_while_alive(h, &settings::Event_Lang_Exit, i),
                           .click = engine::call_while_alive(h, &settings::Touch_ClickButtonLanguage, which),
                           .down = engine::call_while_alive(h, &settings::Event_Lang_click, i)});
    Object* flag = kit::image_object(*row, "Flag", {-250, 0}, {66, 44}, kit::kButtonNormal,
                                     std::string("flag_") + kLanguageCodes[i]);
    // The flag lies inside the row's hit area, so it must not take hits itself, or moving onto it
    // could count as leaving the row. The same holds for the tick below.
    no_hits(flag);
    Object* label = kit::text_object(*row, std::string("text_") + kLanguageCodes[i], {0, 0},
                                     {380, 56}, kLanguageNames[i], 36, kit::kButtonNormal);
    label->get<engine::Text>()->set_auto_size(true);
    label->get<engine::Text>()->set_max_font_size(36);
    Object* tick = kit::image_object(*row, std::string("checkbox_") + kLanguageCodes[i], {250, 0},
                                     {44, 44}, kit::kButtonNormal, "choiceoff");
    no_hits(tick);
    s.text[i] = label->get<engine::Text>();
    s.checkbox[i] = tick->get<engine::Image>();
  }
  // The language list and the info view have the same place and size on the panel. Both start
  // inactive, so they do not show over each other; whoever shows one has to hide the other.
  list->set_active(false);
  s.MoreLanguage = list;
}

void build_info_view(Object& panel, settings& s) {
  Object* info = kit::node(panel, "MoreInfo", {0, 370}, {900, 480});
  anchor_bottom(info);
  Object* rect = kit::code_label(*info, "InfoText", {0, 0}, {800, 450}, "201|3", 30, kit::kCream);
  auto* t = rect->get<engine::Text>();
  // With auto size on, the font may move between 14 and 32, so the 30 given to code_label is no
  // fixed size. The low minimum leaves room for long translations in the 800 x 450 label.
  t->set_auto_size(true);
  t->set_max_font_size(32);
  t->set_min_font_size(14);
  info->set_active(false);
  s.MoreInfo = info;
  s.info_text_rect = rect;
  s.info_text = t;
}

}  // namespace

// Builds the panel under the canvas and links it both ways with the menu. The settings component
// is added first, because the callbacks need a handle to it; its fields are filled only as the
// objects they point to come into being. Code that runs while the component is being added
// therefore cannot rely on them. The root is returned active, unlike that of the trophies panel.
engine::Object* build_settings_panel(engine::Object& canvas, app_0_main& menu) {
  Object* root = kit::stretched(canvas, "Settings");
  auto* s = root->add<settings>();
  engine::Handle<settings> h = s;

  // Full-screen background: dims the menu and takes the taps outside the panel.
  Object* back = kit::backdrop(*root, "SettingsBack", kit::kClear);
  kit::on_pointer(*back, {.click = engine::call_while_alive(h, &settings::Touch_OutOfSettings)});
  // The backdrop is created with kClear, so the menu is not dimmed by building the panel. The
  // dimming colour, black at about 78% opacity, is handed to settings separately.
  s->img_mainback = back->get<engine::Image>();
  s->clr_back = {0, 0, 0, 0.7843f};

  // The panel hangs above the top edge (its bottom on the edge) and slides down.
  Object* panel = kit::node(*root, "RectSettings", {0, 0}, {1100, 640});
  // The anchors hold the panel to the top edge of the root, and the pivot is on the panel's own
  // bottom edge. At y = 0 all 640 units are therefore above the screen; at y = -120 the lowest 120
  // units show, which is the strip that holds the buttons.
  panel->rect().set_anchors({0.5f, 1}, {0.5f, 1});
  panel->rect().pivot = {0.5f, 0};
  auto* box = kit::image(*panel, kit::kPanel, "panel", true);
  // Switches off the panel's picture alone. The panel object stays active, so the buttons built
  // under it are not hidden with it, and settings can turn the picture on through img_mainbox.
  box->enabled = false;
  s->RectSettings = panel;
  s->img_mainbox = box;

  // The buttons stand 115 apart. The first five, from -230 to 230, are centred on the panel by
  // themselves, so the row looks even while the sixth, at 345, is hidden. At scale 1.5 a button is
  // 108 wide, which leaves 7 units between neighbours; a larger scale or a smaller step would make
  // them overlap.
  Object* ok = settings_button(*panel, "Settings_OK", -230, "icon_ok",
                               {.enter = engine::call_while_alive(h, &settings::Event_Back_Enter),
                                .exit = engine::call_while_alive(h, &settings::Event_Back_Exit),
                                .down = engine::call_while_alive(h, &settings::Event_Back_click)},
                               engine::call_while_alive(h, &settings::Touch_CloseSettings));
  Object* music = settings_button(*panel, "Settings_Music", -115, "musicon",
                                  {.enter = engine::call_while_alive(h, &settings::Event_Music_Enter),
                                   .exit = engine::call_while_alive(h, &settings::Event_Music_Exit),
                                   .down = engine::call_while_alive(h, &settings::Event_Music_click)},
                                  engine::call_while_alive(h, &settings::Touch_ClickMusic));
  Object* sound = settings_button(*panel, "Settings_Sound", 0, "soundon",
                                  {.enter = engine::call_while_alive(h, &settings::Event_Sound_Enter),
                                   .exit = engine::call_while_alive(h, &settings::Event_Sound_Exit),
                                   .down = engine::call_while_alive(h, &settings::Event_Sound_click)},
                                  engine::call_while_alive(h, &settings::Touch_ClickSound));
  Object* lang = settings_button(*panel, "Settings_Language", 115, "icon_language",
                                 {.enter = engine::call_while_alive(h, &settings::Event_Language_Enter),
                                  .exit = engine::call_while_alive(h, &settings::Event_Language_Exit),
                                  .down = engine::call_while_alive(h, &settings::Event_Language_click)},
                                 engine::call_while_alive(h, &settings::Touch_OpenLanguages));
  Object* info = settings_button(*panel, "Settings_Info", 230, "icon_info",
                                 {.enter = engine::call_while_alive(h, &settings::Event_Info_Enter),
                                  .exit = engine::call_while_alive(h, &settings::Event_Info_Exit),
                                  .down = engine::call_while_alive(h, &settings::Event_Info_click)},
                                 engine::call_while_alive(h, &settings::Touch_OpenInfo));
  Object* gdbr = settings_button(*panel, "Settings_Consent", 345, "icon_consent",
                                 {.enter = engine::call_while_alive(h, &settings::Event_Gdbr_Enter),
                                  .exit = engine::call_while_alive(h, &settings::Event_Gdbr_Exit),
                                  .down = engine::call_while_alive(h, &settings::Event_Gdbr_click)},
                                 engine::call_while_alive(h, &settings::Touch_Gdbr));
  s->img_ok = img<engine::Image>(ok), s->but_ok = img<engine::Button>(ok);
  s->img_music = img<engine::Image>(music), s->but_music = img<engine::Button>(music);
  s->img_sound = img<engine::Image>(sound), s->but_sound = img<engine::Button>(sound);
  s->img_lang = img<engine::Image>(lang), s->but_lang = img<engine::Button>(lang);
  s->img_info = img<engine::Image>(info), s->but_info = img<engine::Button>(info);
  s->img_gdbr = img<engine::Image>(gdbr), s->but_gdbr = img<engine::Button>(gdbr);
  // Each spot is a child of its button, so it follows the button when that moves or scales. At y =
  // -40 it lies 4 units under the lower edge of the 72 unit button, whose half height is 36.
  s->cursor_ok = kit::node(*ok, "Spot", {0, -40}, {10, 10});
  s->cursor_music = kit::node(*music, "Spot", {0, -40}, {10, 10});
  s->cursor_sound = kit::node(*sound, "Spot", {0, -40}, {10, 10});
  s->cursor_lang = kit::node(*lang, "Spot", {0, -40}, {10, 10});
  s->cursor_info = kit::node(*info, "Spot", {0, -40}, {10, 10});
  s->cursor_gdbr = kit::node(*gdbr, "Spot", {0, -40}, {10, 10});
  gdbr->set_active(false);  // shown by the panel's creation step

  build_language_list(*panel, *s);
  build_info_view(*panel, *s);

  s->clr_normal = kit::kButtonNormal;
  s->clr_selected = kit::kButtonSelected;
  s->clr_pressed = kit::kButtonPressed;
  s->clr_deactivated = kit::kButtonDeactivated;
  s->sound_select = kit::sound(*root, "settings_sound_select", "select");
  s->sound_ok = kit::sound(*root, "settings_sound_ok", "ok");
  s->sound_slide = kit::sound(*root, "settings_sound_slide", "slide");
  s->sound_click = kit::sound(*root, "settings_sound_click", "click");
  s->Canvas = &canvas;
  s->Capp_0_main = &menu;
  // Set after all the fields above, so the menu gets the link only once the panel is complete.
  menu.Csettings = s;
  return root;
}

// ---------------------------------------------------------------- trophies panel

engine::Object* build_trophies_panel(engine::Object& canvas, app_0_main& menu) {
  Object* root = kit::stretched(canvas, "Trophies");
  auto* t = root->add<trophies>();
  engine::Handle<trophies> h = t;
  auto* group = root->add<engine::CanvasGroup>();
  // The group sits on the root, so its alpha covers the backdrop and the box together. In the date
  // picker the group is on the box, and the backdrop there has to be faded by its own colour.
  group->alpha = 0;
  t->cgroup = group;

  Object* back = kit::backdrop(*root, "TrophiesBack", kit::kClear);
  kit::on_pointer(*back, {.down = engine::call_while_alive(h, &trophies::Activated_Touch)});
  t->black_back = back->get<engine::Image>();

  Object* box = kit::image_object(*root, "TrophiesBox", {0, 50}, {1500, 920}, kit::kButtonNormal, "card");
  inner_plate(*box, 36);
  t->thebox = box;
  // The title sits clear of the plate's top edge; the grid below keeps clear of both it and
  // the OK button.
  Object* title = kit::code_label(*box, "TrophiesTitle", {0, 362}, {1300, 64}, "203|32※ (0%)", 44,
                                  kit::kInk);
  title->get<engine::Text>()->set_auto_size(true);
  title->get<engine::Text>()->set_max_font_size(44);
  title->get<engine::Text>()->set_min_font_size(24);
  t->title = title->get<languageSet>();

  // Every trophy is built in the locked look. The icon and text arrays filled below, together with
  // color_active, give trophies what it needs to recolour an entry.
  constexpr engine::Color kLockedIcon{0.55f, 0.55f, 0.6f, 0.6f};
  constexpr engine::Color kLockedLabel{0.45f, 0.45f, 0.5f, 1};
  for (int k = 0; k < trophies::kTrophies; ++k) {
    // Four entries to a row: k = 5 gives column 1, row 1, and so the position (-177, 76). Columns
    // are 354 apart for cells 350 wide, and the outer edges at 706 stay inside the plate's half
    // width of 714. A fourth row ends at -319, above the OK button's top at -358; a fifth would
    // run into the button.
    const int col = k % 4, row = k / 4;
    const std::string n = std::to_string(k + 1);
    // A cell: the icon on the left, the name (bold) over its description on the right. The
    // label is a little lower than the cell so rows never touch, and shrinks its font until
    // the longest names of every language fit it.
    Object* entry = kit::node(*box, "Trophy" + n, {-531 + 354.0f * col, 236 - 160.0f * row}, {350, 150});
    Object* icon = kit::image_object(*entry, "icon" + n, {-130, 0}, {80, 80}, kLockedIcon, "trophy");
    no_hits(icon);
    // Each trophy uses two texts of group 203, an even number for the name and the next one for
    // the description: k = 3 takes 6 and 7. The panel's title uses number 32, so this scheme has
    // room for 16 trophies (k up to 15, texts 30 and 31) before it meets the title's text.
    const std::string code = "<b>※203|" + std::to_string(2 * k) + "※</b><br>※203|" +
                             std::to_string(2 * k + 1);
    // The label runs from -85 to 167 across the cell, 5 units right of the icon's edge at -90. Its
    // height of 132 against a row step of 160 leaves 28 units between the labels of neighbouring
    // rows.
    Object* label = kit::code_label(*entry, "text" + n, {41, 0}, {252, 132}, code, 22, kLockedLabel,
                                    engine::TextAlignment::middle_left);
    label->get<engine::Text>()->set_auto_size(true);
    label->get<engine::Text>()->set_max_font_size(22);
    label->get<engine::Text>()->set_min_font_size(12);
    t->icon[k] = icon->get<engine::Image>();
    t->text[k] = label->get<engine::Text>();
  }

  Object* ok = kit::button(*box, "TrophiesOK", {0, -400}, {240, 84}, "200|3", 36,
                           {.enter = engine::call_while_alive(h, &trophies::Event_Ok_Enter),
                            .exit = engine::call_while_alive(h, &trophies::Event_Ok_Exit),
                            .click = engine::call_while_alive(h, &trophies::Touch_ClickHideTrophies),
                            .down = engine::call_while_alive(h, &trophies::Event_Ok_click)},
                           "button");
  t->button_yes = ok;

  t->color_active = kit::kGold;
  t->clr_normal = kit::kButtonNormal;
  t->clr_selected = kit::kButtonSelected;
  t->clr_pressed = kit::kButtonPressed;
  t->sound_select = kit::sound(*root, "trophies_sound_select", "select");
  t->sound_ok = kit::sound(*root, "trophies_sound_ok", "ok");
  t->sound_slide = kit::sound(*root, "trophies_sound_slide", "slide");
  t->sound_click = kit::sound(*root, "trophies_sound_click", "click");
  t->Capp_0_main = &menu;
  menu.Ctrophies = t;
  // Done last, when the tree is complete. While the root is inactive, its full-screen backdrop
  // cannot take taps meant for the menu; the menu still reaches the panel through Ctrophies.
  root->set_active(false);
  return root;
}

// ---------------------------------------------------------------- date picker template

namespace {

// Fills a root that it is given, instead of creating one under a canvas as the panel builders do.
// It links the picker to no menu or profile card, so whoever creates a copy has to make that
// connection. build_profile_cards registers this function, and tests for the name first, so
// building the cards again does not register it twice.
void build_find_date_template(Object& root) {
  root.rect().stretch();
  auto* f = root.add<finddate>();
  engine::Handle<finddate> h = f;

  Object* back = kit::backdrop(root, "black_back", kit::kClear);
  kit::on_pointer(*back, {.down = engine::call_while_alive(h, &finddate::Activated_Touch)});
  f->black_back = back->get<engine::Image>();

  Object* box = kit::image_object(root, "FindDateBox", {0, 0}, {900, 580}, kit::kPanelSolid, "panel");
  auto* group = box->add<engine::CanvasGroup>();
  // Only the box starts transparent through the group; the backdrop is outside it and starts clear
  // by its own colour.
  group->alpha = 0;
  f->thebox = box;
  f->cgroup = group;

  // Describes one of the three columns, so that a single loop can build them all. The eight member
  // pointers have the same type and are filled by position, so two swapped entries still compile
  // and merely wire a button to the wrong handler. Keep the order: both touches, then enter, exit
  // and click of plus, then those of minus.
  struct Column {
    const char* name;
    const char* title;
    void (finddate::*plus_touch)();
    void (finddate::*minus_touch)();
    void (finddate::*plus_enter)();
    void (finddate::*plus_exit)();
    void (finddate::*plus_click)();
    void (finddate::*minus_enter)();
    void (finddate::*minus_exit)();
    void (finddate::*minus_click)();
  };
  // The order fixes the index used in the plus, minus, white and text arrays of finddate: 0 is the
  // day, 1 the month, 2 the year. The touch handlers count the same columns from 1.
  const Column cols[3] = {{"Day", "201|21", &finddate::Touch_Plus1, &finddate::Touch_Minus1,
                           &finddate::Event_DayPlus_Enter, &finddate::Event_DayPlus_Exit,
                           &finddate::Event_DayPlus_click, &finddate::Event_DayMinus_Enter,
                           &finddate::Event_DayMinus_Exit, &finddate::Event_DayMinus_click},
                          {"Month", "201|22", &finddate::Touch_Plus2, &finddate::Touch_Minus2,
                           &finddate::Event_MonthPlus_Enter, &finddate::Event_MonthPlus_Exit,
                           &finddate::Event_MonthPlus_click, &finddate::Event_MonthMinus_Enter,
                           &finddate::Event_MonthMinus_Exit, &finddate::Event_MonthMinus_click},
                          {"Year", "201|23", &finddate::Touch_Plus3, &finddate::Touch_Minus3,
                           &finddate::Event_YearPlus_Enter, &finddate::Event_YearPlus_Exit,
                           &finddate::Event_YearPlus_click, &finddate::Event_YearMinus_Enter,
                           &finddate::Event_YearMinus_Exit, &finddate::Event_YearMinus_click}};
  // Turns a member pointer from the table into a plain callback. The handle and the pointer are
  // captured by copy, because the callbacks live on after this function and its table are gone.
  // The handle is tested at every call, so an event that comes after the picker is gone does
  // nothing.
  auto call = [h](void (finddate::*m)()) {
    return [h, m] {
      if (h) (h.get()->*m)();
    };
  };
  for (int c = 0; c < 3; ++c) {
    const Column& col = cols[c];
    // Column centres fall at -270, 0 and 270. Within a column, plus covers 105 to 185, the value
    // box -30 to 90 and minus -125 to -45, so 15 units separate the value from each button.
    const float x = -270 + 270.0f * c;
    const std::string n = col.name;
    kit::code_label(*box, n + "Title", {x, 230}, {240, 56}, col.title, 34, kit::kCream);
    Object* plus = kit::button(*box, n + "Plus", {x, 145}, {130, 80}, "", 0,
                               {.enter = call(col.plus_enter),
                                .exit = call(col.plus_exit),
                                .click = call(col.plus_touch),
                                .down = call(col.plus_click)},
                               "icon_up");
    Object* white = kit::image_object(*box, n + "Value", {x, 30}, {220, 120}, kit::kButtonNormal, "solid");
    no_hits(white);
    // Starts empty, since no date is known at build time; finddate writes the number through its
    // text array.
    Object* value = kit::text_object(*white, "Text", {0, 0}, {220, 120}, "", 56, {0, 0, 0, 1});
    Object* minus = kit::button(*box, n + "Minus", {x, -85}, {130, 80}, "", 0,
                                {.enter = call(col.minus_enter),
                                 .exit = call(col.minus_exit),
                                 .click = call(col.minus_touch),
                                 .down = call(col.minus_click)},
                                "icon_down");
    f->plus[c] = plus->get<engine::Image>();
    f->minus[c] = minus->get<engine::Image>();
    f->white[c] = white->get<engine::Image>();
    f->text[c] = value->get<engine::Text>();
  }
  Object* ok = kit::button(*box, "FindDateOK", {0, -220}, {240, 84}, "200|3", 36,
                           {.enter = engine::call_while_alive(h, &finddate::Event_Ok_Enter),
                            .exit = engine::call_while_alive(h, &finddate::Event_Ok_Exit),
                            .click = engine::call_while_alive(h, &finddate::Touch_ClickExitDatePicker),
                            .down = engine::call_while_alive(h, &finddate::Event_Ok_click)},
                           "button");
  f->ok_button = ok->get<engine::Image>();

  f->clr_normal = kit::kButtonNormal;
  f->clr_selected = kit::kButtonSelected;
  f->clr_pressed = kit::kButtonPressed;
  f->wht_normal = kit::kButtonNormal;
  f->wht_selected = kit::kCream;
  f->sound_select = kit::sound(root, "sound_select", "select");
  f->sound_ok = kit::sound(root, "sound_ok", "ok");
  f->sound_click = kit::sound(root, "sound_click", "click");
}

// A labelled row of the card: the title on the left, the field box on the right.
// Its text shrinks to fit (the size classes set the largest size).
Object* card_title(Object& card, const std::string& name, float y, const char* code) {
  // Right-aligned, so that a title of any length ends beside its field: the label's right edge is
  // at 110 and the field boxes begin at 137.5. Pass the same y as for the field to keep the two
  // level.
  Object* o = kit::code_label(card, name, {-40, y}, {300, 70}, code, 38, kit::kInk,
                              engine::TextAlignment::middle_right);
  kit::shrink_to_fit(*o->get<engine::Text>(), 20);
  return o;
}

// A name field: the box with the text input field (named as the on-screen keyboard reports
// back) and its label.
Object* name_input(Object& card, const std::string& name, float y, engine::Handle<karteles> h,
                   void (karteles::*enter)(), void (karteles::*exit)()) {
  Object* box = kit::image_object(card, name, {330, y}, {385, 62}, kit::kButtonNormal, "input_field");
  auto* field = box->add<engine::InputField>();
  // Taken from readings, so a change to the longest name there reaches both name fields without an
  // edit here.
  field->character_limit = readings::kLongestName;
  // The name "Text" matters: build_profile_cards finds this child by it and uses the result
  // without a null test.
  Object* label = kit::text_object(*box, "Text", {0, 0}, {360, 62}, "", 36, {0, 0, 0, 1});
  auto* t = label->get<engine::Text>();
  t->set_auto_size(true);
  t->set_max_font_size(36);
  field->text_label = t;
  // While the field is empty the blank text shows in its place, greyed.
  Object* placeholder = kit::code_label(*box, "Placeholder", {0, 0}, {360, 62}, "200|4", 36,
                                        kit::kButtonDeactivated);
  placeholder->get<engine::Text>()->set_auto_size(true);
  placeholder->get<engine::Text>()->set_max_font_size(36);
  field->placeholder = placeholder->get<engine::Text>();
  // The two handlers come in as parameters, so the name and surname fields can share this
  // function. Each callback tests the handle before it calls into karteles.
  kit::on_pointer(*box, {.enter =
                             [h, enter] {
                               if (h) (h.get()->*enter)();
                             },
                         .exit =
                             [h, exit] {
                               if (h) (h.get()->*exit)();
                             }});
  return box;
}

}  // namespace

// ---------------------------------------------------------------- profile cards

engine::Object* build_profile_cards(engine::Object& canvas, app_0_main& menu) {
  // The date picker is a template of this scene's panels.
  if (!engine::has_template(finddate::kTemplate))
    engine::register_template(finddate::kTemplate, build_find_date_template);

  Object* root = kit::stretched(canvas, "Karteles");
  auto* k = root->add<karteles>();
  engine::Handle<karteles> h = k;

  Object* back = kit::backdrop(*root, "KartelesBack", kit::kClear);
  kit::on_pointer(*back, {.down = engine::call_while_alive(h, &karteles::Activated_Touch)});
  k->black_back = back->get<engine::Image>();

  // The card starts 1000 units above the centre, with its lower edge at 590. All parts below are
  // its children and placed relative to it, so moving thekartela moves them too.
  Object* card = kit::image_object(*root, "Kartela", {0, 1000}, {1300, 820}, kit::kButtonNormal, "card");
  inner_plate(*card, 36);
  k->thekartela = card;

  // Tabs along the top edge: the unselected look takes the pointer, the selected look lies
  // over it while its profile is chosen.
  for (int i = 0; i < globals::kProfileCount; ++i) {
    // Handlers and object names count tabs from 1, the arrays from 0: the first tab is Tab1,
    // passes 1 to its handlers and is stored in tabup[0] and tabdown[0].
    const int tab = i + 1;
    const std::string n = std::to_string(tab);
    // Tabs are 200 wide and 220 apart, and overlap the card's top edge, at 410, by 5 units. Five
    // of them are centred on the card; a sixth, centred at 660, would lie past the card's side at
    // 650.
    const Vec2 pos{-440 + 220.0f * i, 445};
    Object* up = kit::image_object(*card, "Tab" + n, pos, {200, 80}, kit::kButtonNormal, "tab");
    kit::text_object(*up, "Text", {0, 0}, {200, 80}, n, 40, kit::kInk);
    kit::on_pointer(*up, {.enter = engine::call_while_alive(h, &karteles::Event_Tab_Enter, tab),
                          .exit = engine::call_while_alive(h, &karteles::Event_Tab_Exit, tab),
                          .click = engine::call_while_alive(h, &karteles::Touch_SelectTab, tab),
                          .down = engine::call_while_alive(h, &karteles::Event_Tab_click, tab)});
    Object* down = kit::image_object(*card, "TabSelected" + n, pos, {200, 80}, kit::kButtonNormal,
                                     "tab_selected");
    // This picture covers the tab at the same position. If it took hits, the tab under it would
    // get no pointer events while the selected look shows.
    no_hits(down);
    kit::text_object(*down, "Text", {0, 0}, {200, 80}, n, 44, kit::kInk);
    k->tabup[i] = up->get<engine::Image>();
    k->tabdown[i] = down->get<engine::Image>();
  }

  Object* face = kit::image_object(*card, "FaceImage", {-420, 10}, {300, 380}, kit::kButtonNormal,
                                   "face_man");
  no_hits(face);
  k->face_image = face->get<engine::Image>();

  // Three similar names for each field: the one ending in _text is the title beside it, _txt is
  // the content inside the box, and _img is the box itself. Surname and birthdate follow the same
  // pattern.
  k->input_name_text = card_title(*card, "NameTitle", 210, "201|9")->get<engine::Text>();
  Object* name = name_input(*card, "input_name", 210, h, &karteles::Event_Name_Enter,
                            &karteles::Event_Name_Exit);
  k->input_name = name->get<engine::InputField>();
  k->input_name_img = name->get<engine::Image>();
  k->input_name_txt = name->child("Text")->get<engine::Text>();

  k->input_surname_text = card_title(*card, "SurnameTitle", 110, "201|10")->get<engine::Text>();
  Object* surname = name_input(*card, "input_surname", 110, h, &karteles::Event_Surname_Enter,
                               &karteles::Event_Surname_Exit);
  k->input_surname = surname->get<engine::InputField>();
  k->input_surname_img = surname->get<engine::Image>();
  k->input_surname_txt = surname->child("Text")->get<engine::Text>();

  k->input_birtdate_text = card_title(*card, "BirthdateTitle", 10, "201|11")->get<engine::Text>();
  // Looks like the name fields but has no InputField, so nothing can be typed here. A click goes
  // to Touch_ClickBirthDate, and the date shown is whatever karteles writes into the text.
  Object* birth = kit::image_object(*card, "input_birthdate", {330, 10}, {385, 62},
                                    kit::kButtonNormal, "input_field");
  kit::on_pointer(*birth, {.enter = engine::call_while_alive(h, &karteles::Event_Birthdate_Enter),
                           .exit = engine::call_while_alive(h, &karteles::Event_Birthdate_Exit),
                           .click = engine::call_while_alive(h, &karteles::Touch_ClickBirthDate)});
  Object* birth_text = kit::text_object(*birth, "BirthdateText", {0, 0}, {360, 62}, "", 36, {0, 0, 0, 1});
  k->input_birtdate_img = birth->get<engine::Image>();
  k->input_birtdate_txt = birth_text->get<engine::Text>();

  k->input_gender_text = card_title(*card, "GenderTitle", -110, "201|8")->get<engine::Text>();
  Object* gender = kit::node(*card, "Gender", {330, -110}, {220, 110});
  // Both gender icons are taken out of hit testing below, so this clear image is what receives the
  // pointer, whichever icon is showing.
  kit::image(*gender, kit::kClear, "", true);
  kit::on_pointer(*gender, {.enter = engine::call_while_alive(h, &karteles::Event_Gender_Enter),
                            .exit = engine::call_while_alive(h, &karteles::Event_Gender_Exit),
                            .click = engine::call_while_alive(h, &karteles::Touch_ClickGender),
                            .down = engine::call_while_alive(h, &karteles::Event_Gender_click)});
  Object* male = kit::image_object(*gender, "GenderMale", {0, 0}, {100, 100}, {0, 0, 0, 1}, "gender_male");
  Object* female = kit::image_object(*gender, "GenderFemale", {0, 0}, {100, 100}, {0, 0, 0, 1},
                                     "gender_female");
  no_hits(male);
  no_hits(female);
  // The icons lie on the same spot, so only one may be active at a time. The card starts with the
  // male one, in line with the face_man picture it is built with.
  female->set_active(false);
  k->input_male_img = male->get<engine::Image>();
  k->input_female_img = female->get<engine::Image>();

  Object* ok = kit::button(*card, "KartelesOK", {330, -320}, {260, 90}, "201|7", 36,
                           {.enter = engine::call_while_alive(h, &karteles::Event_ExitButton_Enter),
                            .exit = engine::call_while_alive(h, &karteles::Event_ExitButton_Exit),
                            .click = engine::call_while_alive(h, &karteles::Touch_LeaveKarteles),
                            .down = engine::call_while_alive(h, &karteles::Event_ExitButton_click)},
                           "button");
  k->ok_button = ok->get<engine::Image>();

  // The normal colours repeat those the parts were built with: inp_normal that of the field boxes,
  // ttl_normal the ink of the titles. Keep each pair equal, or a part set back to normal would no
  // longer look as it did at first.
  k->inp_normal = kit::kButtonNormal;
  k->inp_selected = kit::kGoldLight;
  k->inp_pressed = kit::kRed;
  k->inp_darkred = engine::Color::rgb8(120, 20, 20);
  k->ttl_normal = kit::kInk;
  k->ttl_selected = kit::kRed;
  k->clr_normal = kit::kButtonNormal;
  k->clr_selected = kit::kButtonSelected;
  k->clr_pressed = kit::kButtonPressed;
  k->sound_select = kit::sound(*root, "karteles_sound_select", "select");
  k->sound_ok = kit::sound(*root, "karteles_sound_ok", "ok");
  k->sound_slide = kit::sound(*root, "karteles_sound_slide", "slide");
  k->sound_click = kit::sound(*root, "karteles_sound_click", "click");
  k->sound_completed = kit::sound(*root, "karteles_sound_completed", "completed");
  // Only template names are stored here; nothing is created yet. The popup's name is registered in
  // register_all, the date picker's at the top of this function.
  k->Template_Popup = engine::Template{kTemplatePopup};
  k->Template_FindDate = engine::Template{finddate::kTemplate};
  k->Canvas = &canvas;
  k->Capp_0_main = &menu;

  menu.Ckarteles = k;
  // The menu gets its own reference to the date picker, which is usable only because this function
  // has registered the template by now.
  menu.Template_FindDate = engine::Template{finddate::kTemplate};
  return root;
}

}  // namespace vellmira::scenes
