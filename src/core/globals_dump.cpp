#include "src/core/globals_dump.h"

#include "src/core/globals.h"

namespace vellmira {

nlohmann::json globals_to_json() {
  using g = globals;
  nlohmann::json j;
#define VM_FIELD(name) j[#name] = g::name
  VM_FIELD(GL_DEMO);
  VM_FIELD(appKey);
  VM_FIELD(appKey_ios);
  VM_FIELD(CL_DEVICE);
  VM_FIELD(GL_DETAILS);
  VM_FIELD(GL_INPUT);
  VM_FIELD(GL_GUISIZE);
  VM_FIELD(use_mykeyboard);
  VM_FIELD(is_android_tv);
  VM_FIELD(device_has_mouse);
  VM_FIELD(GL_HAVE_TROPHIES);
  VM_FIELD(GL_SUBSCRIBE_EMAIL);
  j["MAX_ANSWERS"] = g::MAX_ANSWERS;
  VM_FIELD(GL_FIRST_SAVE);
  VM_FIELD(language);
  VM_FIELD(sound_mute);
  VM_FIELD(music_mute);
  VM_FIELD(demo_gdpr_consent);
  VM_FIELD(demo_adshown_every_thisno_tests);
  VM_FIELD(just_started);
  VM_FIELD(initapp);
  VM_FIELD(user_selected);
  VM_FIELD(user_name);
  VM_FIELD(user_surname);
  VM_FIELD(user_gender);
  VM_FIELD(user_birthDay);
  VM_FIELD(user_birthMonth);
  VM_FIELD(user_birthYear);
  VM_FIELD(user0_answers);
  VM_FIELD(user1_answers);
  VM_FIELD(user2_answers);
  VM_FIELD(user3_answers);
  VM_FIELD(user4_answers);
  VM_FIELD(string_user0_answers);
  VM_FIELD(string_user1_answers);
  VM_FIELD(string_user2_answers);
  VM_FIELD(string_user3_answers);
  VM_FIELD(string_user4_answers);
  VM_FIELD(string_email0);
  VM_FIELD(string_email1);
  VM_FIELD(string_email2);
  VM_FIELD(string_email3);
  VM_FIELD(string_email4);
  VM_FIELD(agreed_policy);
  VM_FIELD(agreed_subscribe0);
  VM_FIELD(agreed_subscribe1);
  VM_FIELD(agreed_subscribe2);
  VM_FIELD(agreed_subscribe3);
  VM_FIELD(agreed_subscribe4);
  VM_FIELD(players);
  VM_FIELD(multiplayer1_answers);
  VM_FIELD(multiplayer2_answers);
  VM_FIELD(multiplayer3_answers);
  VM_FIELD(multiplayer4_answers);
  VM_FIELD(multiplayer5_answers);
  VM_FIELD(multiplayer1_gender);
  VM_FIELD(multiplayer2_gender);
  VM_FIELD(multiplayer3_gender);
  VM_FIELD(multiplayer4_gender);
  VM_FIELD(multiplayer5_gender);
  VM_FIELD(multiplayer0_name);
  VM_FIELD(multiplayer1_name);
  VM_FIELD(multiplayer2_name);
  VM_FIELD(multiplayer3_name);
  VM_FIELD(multiplayer4_name);
  VM_FIELD(multiplayer_extra_height);
  VM_FIELD(test_selected);
  VM_FIELD(inittest);
  VM_FIELD(joystickno);
  VM_FIELD(dialogue_open);
  VM_FIELD(keyboard_input_string);
  VM_FIELD(CL_TITLE);
  VM_FIELD(CL_TITLEM);
  VM_FIELD(CL_FOOTER);
  VM_FIELD(CL_HASHCODE);
  VM_FIELD(SV_ACHIEVEMENTS);
#undef VM_FIELD
  return j;
}

}  // namespace vellmira
