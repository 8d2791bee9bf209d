#pragma once
// The reading composer `functions_testing`: answers questions about the answer array in use
// (one slot's value, whether a test is finished, how many are) and composes the text code of
// a test's reading. It keeps no state beyond its two fields and reads the state record afresh
// on every call.
//
// The answer array in use: with `players` below 2 the selected profile's (user_selected
// 0..4), otherwise the group player's (`multiuser` 1..5); with no such array every slot
// reads 0.
#include <string>
#include <string_view>

#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "src/core/globals.h"

namespace vellmira {

class functions_testing : public engine::Behaviour {
 public:
  // The label whose current text is the player's name in a single-player reading (scene).
  engine::Handle<engine::Text> player_name;
  // The group player 1..5 read while `players` is 2 or more.
  int multiuser = 1;

  // Value of slot 0..155 in the answer array in use; 0 with no array or a slot outside.
  int handitem_selected(int thisitem) const;
  // 1 when test 1..15 is finished in the answer array in use, else 0.
  int finished_Test(int whichtest) const;
  // How many of tests 1..15 are finished.
  int TestsCompleted() const;
  void SetMultiUser(int setint) { multiuser = setint; }
  // The text code of the reading of test `number` (empty outside 1..15).
  std::string SetResultsText(int number) const;

  // The answer array in use, or nullptr.
  const globals::Answers* answers_in_use() const;
  // The gender (1 woman, else man) of the player whose answers are in use, of profile 0..4 and
  // of group player 1..5 (0 for any other number).
  int gender_in_use() const;
  static int profile_gender(int profile);
  static int group_gender(int player);
  // The text code part of the "Player" label before a player's name: the languages that inflect
  // the word have a form of their own for a woman (gender 1).
  static std::string player_label(int gender);

  // The same operations on an explicit answer array (null reads every slot as 0), for the
  // composer's callers that have no component at hand, tests and benchmarks.
  static int slot(const globals::Answers* a, int thisitem);
  static int finished(const globals::Answers* a, int whichtest);
  static std::string compose(const globals::Answers* a, int number, int players,
                             std::string_view name, int gender = 0);
};

}  // namespace vellmira
