// Scenario tests of the settings panel: opening and closing with the save, the music and sound
// toggles, the language list with labels following the new language, the information view,
// joystick, mouse and touch navigation, and the consent button.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/ui/text.h"
#include "src/core/gdpr_consent.h"
#include "src/core/input_codes.h"
#include "src/core/language.h"
#include "src/start/settings_panel.h"
#include "test/src/start/start_panels_fixture.h"

namespace {
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;

using vellmira::settings;

class SettingsPanel : public vmtest::StartPanels {
 protected:
  settings* panel() const { return h.get<settings>("Settings"); }
  float panel_y() const { return panel()->RectSettings->rect().anchored_position.y; }

  // Opens the panel from the side menu: by confirm in joystick mode, else by a click.
  void open_panel() {
    if (G::GL_INPUT == input_mode::kJoystick) {
      menu()->ChooseButton(8);
      h.key("return");
    } else {
      ASSERT_TRUE(h.click("SideMenu"));
    }
    h.run(0.5);
    ASSERT_TRUE(h.active("Settings"));
    ASSERT_EQ(G::dialogue_open, focus::kPanel);
    ASSERT_FALSE(panel()->movingnow);
  }
  // One direction through the vertical or horizontal axis, then released.
  void push(const char* axis, float v) {
    h.axis(axis, v);
    h.frames(1);
    h.release_axes();
    h.run(0.35);
  }
};

TEST_F(SettingsPanel, JoystickOpenHighlightsOkAndBackClosesWithSaveAndMainChoice) {
  boot_start(input_mode::kJoystick);
  const int saves = h.prefs().save_count();
  open_panel();
  EXPECT_EQ(G::joystickno, 1);
  EXPECT_FLOAT_EQ(panel_y(), -120);
  EXPECT_EQ(panel()->img_ok->color, panel()->clr_selected);

  // Left on OK does nothing; right walks the main row up to the information button, and no
  // further: the consent button takes the pointer and touch alone.
  push("Horizontal", -1);
  EXPECT_EQ(G::joystickno, 1);
  for (int i = 0; i < 6; ++i) push("Horizontal", 1);
  EXPECT_EQ(G::joystickno, 5);
  EXPECT_EQ(panel()->img_info->color, panel()->clr_selected);
  EXPECT_EQ(panel()->img_gdbr->color, panel()->clr_normal);

  // The main menu stands still meanwhile; back on any main-row item closes the panel.
  G::language = 4;
  h.key("escape");
  EXPECT_TRUE(panel()->movingnow);
  EXPECT_EQ(h.prefs().save_count(), saves);  // nothing stored while the panel is up
  h.run(0.5);
  EXPECT_FALSE(h.active("Settings"));
  EXPECT_EQ(G::dialogue_open, focus::kNone);
  EXPECT_EQ(G::joystickno, 2);  // the main menu's main choice (palm lines)
  EXPECT_EQ(saved_int("language"), 4);
  EXPECT_FLOAT_EQ(panel_y(), 0);
}

TEST_F(SettingsPanel, MusicToggleStopsAndStartsTheSceneMusicWithoutRestarting) {
  boot_start(input_mode::kJoystick);
  auto* music = h.get<engine::AudioSource>("ThisMusic");
  ASSERT_NE(music, nullptr);
  ASSERT_TRUE(music->is_playing());
  open_panel();
  push("Horizontal", 1);
  ASSERT_EQ(G::joystickno, 2);

  h.key("return");
  EXPECT_EQ(G::music_mute, 1);
  EXPECT_FALSE(music->is_playing());
  EXPECT_EQ(panel()->img_music->sprite, "musicoff");
  EXPECT_EQ(panel()->img_music->color, panel()->clr_pressed);
  h.run(0.2);
  EXPECT_EQ(panel()->img_music->color, panel()->clr_selected);

  const int starts = h.play_count("music_start");
  h.key("return");
  EXPECT_EQ(G::music_mute, 0);
  EXPECT_TRUE(music->is_playing());
  EXPECT_EQ(h.play_count("music_start"), starts + 1);
  EXPECT_EQ(panel()->img_music->sprite, "musicon");
  h.run(0.2);

  // Switching on while it plays does not start it again.
  G::music_mute = 1;
  h.key("return");
  h.run(0.2);
  h.key("return");
  h.run(0.2);
  EXPECT_EQ(G::music_mute, 1);
}

TEST_F(SettingsPanel, SoundOffPlaysItsOwnPressAndSoundOnIsSilent) {
  boot_start(input_mode::kMouse);
  open_panel();
  int oks = h.play_count("ok");
  ASSERT_TRUE(h.click("Settings_Sound"));
  EXPECT_EQ(G::sound_mute, 1);
  EXPECT_EQ(h.play_count("ok"), oks + 1);
  EXPECT_EQ(panel()->img_sound->sprite, "soundoff");
  h.run(0.2);
  oks = h.play_count("ok");
  const int clicks = h.play_count("click");
  ASSERT_TRUE(h.click("Settings_Sound"));
  EXPECT_EQ(G::sound_mute, 0);
  EXPECT_EQ(h.play_count("ok"), oks);
  EXPECT_EQ(h.play_count("click"), clicks);  // the pointer's click sound was muted too
  EXPECT_EQ(panel()->img_sound->sprite, "soundon");
}

TEST_F(SettingsPanel, LanguageChosenByPointerReachesEveryLabelAndIsSavedOnClose) {
  boot_start(input_mode::kMouse);
  // A label whose text differs between English and German.
  engine::Object* probe = h.find("Canvas")->add_child("Probe");
  auto* label = probe->add<engine::Text>();
  auto* code = probe->add<vellmira::languageSet>();
  code->SetCode("200|10");
  const std::string english = label->shown_text();
  ASSERT_FALSE(english.empty());

  open_panel();
  G::joystickno = 0;
  const int selects = h.play_count("select");
  ASSERT_TRUE(h.click("Settings_Language"));
  h.run(0.6);
  EXPECT_TRUE(panel()->languages_open());
  EXPECT_FLOAT_EQ(panel_y(), -620);
  EXPECT_EQ(G::joystickno, 0);  // no highlight outside joystick mode
  EXPECT_EQ(h.play_count("select"), selects);
  EXPECT_EQ(panel()->img_music->color, panel()->clr_deactivated);
  EXPECT_FALSE(panel()->but_music->interactable);
  // A deactivated button does not act.
  ASSERT_TRUE(h.click("Settings_Music"));
  h.run(0.2);
  EXPECT_EQ(G::music_mute, 0);

  ASSERT_TRUE(h.click("LangDe"));
  h.run(0.2);
  EXPECT_EQ(G::language, 3);
  EXPECT_EQ(panel()->checkbox[2]->sprite, "choiceon");
  EXPECT_EQ(panel()->checkbox[0]->sprite, "choiceoff");
  EXPECT_TRUE(panel()->languages_open());  // the list stays open
  EXPECT_NE(label->shown_text(), english);

  // Taps outside the panel (here over the menu's quit button, which they do not reach) close
  // the list, then the panel.
  ASSERT_TRUE(h.click("QuitButton"));
  h.run(0.6);
  EXPECT_FALSE(panel()->languages_open());
  EXPECT_FALSE(h.active("MoreLanguage"));
  EXPECT_FLOAT_EQ(panel_y(), -120);
  EXPECT_EQ(saved_int("language"), -1);
  ASSERT_TRUE(h.click("QuitButton"));
  h.run(0.6);
  EXPECT_FALSE(h.active("Settings"));
  EXPECT_EQ(h.find("Template_Popup(Clone)"), nullptr);
  EXPECT_EQ(saved_int("language"), 3);
}

TEST_F(SettingsPanel, JoystickLanguageListWalksRowsToTheLanguageButton) {
  boot_start(input_mode::kJoystick);
  open_panel();
  for (int i = 0; i < 3; ++i) push("Horizontal", 1);
  ASSERT_EQ(G::joystickno, 4);
  h.key("return");
  h.run(0.6);
  EXPECT_EQ(G::joystickno, 10);
  EXPECT_EQ(panel()->text[0]->color(), panel()->clr_selected);

  push("Vertical", 1);  // up on English: nothing
  EXPECT_EQ(G::joystickno, 10);
  push("Horizontal", 1);  // left and right do nothing in the list
  EXPECT_EQ(G::joystickno, 10);
  for (int i = 0; i < 8; ++i) push("Vertical", -1);
  EXPECT_EQ(G::joystickno, 18);
  push("Vertical", 1);
  EXPECT_EQ(G::joystickno, 17);
  h.key("return");  // choose Russian
  h.run(0.2);
  EXPECT_EQ(G::language, 8);
  EXPECT_EQ(G::joystickno, 17);
  h.key("escape");  // back on a row: the language button inside the list
  EXPECT_EQ(G::joystickno, 18);
  h.key("return");
  h.run(0.6);
  EXPECT_FALSE(panel()->languages_open());
  EXPECT_EQ(G::joystickno, 4);
  EXPECT_TRUE(panel()->but_ok->interactable);
}

TEST_F(SettingsPanel, TouchModeListTakesTheFirstDirectionAsLanguageButton) {
  boot_start(input_mode::kTouch);
  open_panel();
  ASSERT_TRUE(h.touch("Settings_Language"));
  h.run(0.6);
  ASSERT_TRUE(panel()->languages_open());
  push("Vertical", -1);
  EXPECT_EQ(G::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(G::joystickno, 18);
  h.key("return");
  h.run(0.6);
  EXPECT_FALSE(panel()->languages_open());
  EXPECT_EQ(G::joystickno, 4);
}

TEST_F(SettingsPanel, MouseModeIgnoresDirectionsButBackClosesInfoThenPanel) {
  boot_start(input_mode::kMouse);
  open_panel();
  push("Horizontal", 1);
  EXPECT_EQ(G::GL_INPUT, input_mode::kMouse);
  EXPECT_EQ(G::joystickno, 0);

  const int selects = h.play_count("select");
  ASSERT_TRUE(h.click("Settings_Info"));
  h.run(0.6);
  EXPECT_TRUE(panel()->info_open());
  EXPECT_EQ(G::joystickno, 20);
  EXPECT_EQ(h.play_count("select"), selects + 1);
  EXPECT_TRUE(h.active("MoreInfo"));

  h.key("escape");
  h.run(0.6);
  EXPECT_FALSE(panel()->info_open());
  EXPECT_FALSE(h.active("MoreInfo"));
  h.key("escape");
  h.run(0.6);
  EXPECT_FALSE(h.active("Settings"));
  EXPECT_EQ(G::dialogue_open, focus::kNone);
}

TEST_F(SettingsPanel, ConsentButtonHoldsThePanelUntilTheConsentScreenLeaves) {
  boot_start(input_mode::kMouse);
  open_panel();
  ASSERT_TRUE(h.click("Settings_Consent"));
  h.run(0.2);
  engine::Object* consent = h.find("Template_gdpr(Clone)");
  ASSERT_NE(consent, nullptr);
  EXPECT_TRUE(panel()->movingnow);
  EXPECT_EQ(G::dialogue_open, focus::kPanel);

  // Keys and taps are ignored while the consent screen is up.
  h.key("escape");
  ASSERT_TRUE(h.click("Settings_Music"));
  h.run(0.6);
  EXPECT_TRUE(h.active("Settings"));
  EXPECT_EQ(G::music_mute, 0);

  consent->get<vellmira::gdpr_consent>()->Touch_Click_Leave();
  h.run(0.5);
  EXPECT_EQ(h.find("Template_gdpr(Clone)"), nullptr);
  EXPECT_FALSE(panel()->movingnow);
  h.key("escape");
  h.run(0.6);
  EXPECT_FALSE(h.active("Settings"));
}

TEST_F(SettingsPanel, ConsentButtonWithoutItsTemplateLeavesThePanelUsable) {
  boot_start(input_mode::kMouse);
  open_panel();
  panel()->Template_gdpr = engine::Template{"NoSuchTemplate"};
  ASSERT_TRUE(h.click("Settings_Consent"));
  h.run(0.2);
  EXPECT_FALSE(panel()->movingnow);
}

TEST(SettingsCreation, ShowsStoredSettingsAndTicksNoRowForAnUnknownLanguage) {
  using G = vellmira::globals;
  struct Case {
    int language, music_mute, sound_mute;
    int ticked;  // row, -1 none
    const char* music_icon;
    const char* sound_icon;
  };
  const Case cases[] = {{0, 0, 0, 0, "musicon", "soundon"},
                        {8, 1, 1, 7, "musicoff", "soundoff"},
                        {12, 0, 1, -1, "musicon", "soundoff"},
                        {-1, 0, 0, -1, "musicon", "soundon"}};
  for (const Case& c : cases) {
    vmtest::Harness local;
    engine::ui::install_event_system();
    G::language = c.language;
    G::music_mute = c.music_mute;
    G::sound_mute = c.sound_mute;
    ASSERT_TRUE(local.boot({.scene = "start"}));
    auto* s = local.get<settings>("Settings");
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < settings::kLanguages; ++i)
      EXPECT_EQ(s->checkbox[i]->sprite, i == c.ticked ? "choiceon" : "choiceoff")
          << "language " << c.language << " row " << i;
    EXPECT_EQ(s->img_music->sprite, c.music_icon);
    EXPECT_EQ(s->img_sound->sprite, c.sound_icon);
    EXPECT_TRUE(s->img_gdbr->object()->active_self());
  }
}

TEST_F(SettingsPanel, TvBuildTouchHighlightsFirstAndNeverOpensTheConsentScreen) {
  G::is_android_tv = 1;
  boot_start(input_mode::kJoystick);
  open_panel();
  ASSERT_TRUE(h.touch("Settings_Sound"));
  EXPECT_EQ(G::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(G::joystickno, 3);
  EXPECT_EQ(G::sound_mute, 1);
  h.run(0.2);
  // The consent screen takes no remote, so neither touch nor keys open it on a television.
  ASSERT_TRUE(h.touch("Settings_Consent"));
  EXPECT_EQ(G::joystickno, 3);
  for (int i = 0; i < 5; ++i) push("Horizontal", 1);
  EXPECT_EQ(G::joystickno, 5);
  h.run(0.6);
  EXPECT_EQ(h.find("Template_gdpr(Clone)"), nullptr);
  EXPECT_FALSE(panel()->movingnow);
  // Back leaves the panel.
  h.key("escape");
  h.run(0.6);
  EXPECT_EQ(G::dialogue_open, focus::kNone);
}

}  // namespace

namespace {

TEST(SettingsSizes, SmallerScreensEnlargeTheButtonsLabelsAndInformation) {
  using G = vellmira::globals;
  struct Case {
    int size_class;
    float scale, ok_x, consent_x, font, tick, info_w, info_h;
  };
  const Case cases[] = {{1, 1.3f, -280, 420, 40, 1.5f, 1600, 494},
                        {2, 1.5f, -280, 420, 50, 1.7f, 1600, 494}};
  for (const Case& c : cases) {
    vmtest::Harness h;
    G::GL_GUISIZE = c.size_class;
    ASSERT_TRUE(h.boot({.scene = "start"}));
    auto* s = h.get<settings>("Settings");
    const engine::Rect& ok = s->img_ok->object()->rect();
    EXPECT_FLOAT_EQ(ok.scale.x, c.scale);
    EXPECT_EQ(ok.anchored_position, engine::Vec2(c.ok_x, 65));
    EXPECT_EQ(s->img_gdbr->object()->rect().anchored_position, engine::Vec2(c.consent_x, 65));
    // The sound button keeps its place and is only scaled.
    EXPECT_EQ(s->img_sound->object()->rect().anchored_position, engine::Vec2(0, 60));
    EXPECT_FLOAT_EQ(s->img_sound->object()->rect().scale.y, c.scale);
    EXPECT_FLOAT_EQ(s->text[5]->max_font_size(), c.font);
    EXPECT_FLOAT_EQ(s->checkbox[5]->object()->rect().scale.x, c.tick);
    EXPECT_FLOAT_EQ(s->info_text_rect->rect().size_delta.x, c.info_w);
    EXPECT_FLOAT_EQ(s->info_text_rect->rect().size_delta.y, c.info_h);
    EXPECT_LT(s->info_text->line_spacing(), 0);
    EXPECT_FLOAT_EQ(s->info_text->max_font_size(), c.font);
  }
}

}  // namespace
