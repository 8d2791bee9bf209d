#pragma once
// The calls the test screens make on the reading card, the hand-over card, the group results
// and the reading composer, in one place. Each tolerates a missing target.
#include "engine/object/object.h"

namespace vellmira {

class outcome;
class multiplayer;
class multiplayer_controller;
class functions_testing;

namespace reading_calls {

// Shows the reading card's object and prepares it with a rise delay (0: it does not rise).
void show_and_prepare(const engine::Handle<outcome>& card, float time);
// Hides the reading card's object.
void hide_card(const engine::Handle<outcome>& card);
// The card's main box, or null.
engine::Object* main_box(const engine::Handle<outcome>& card);
// Shows the group results' object and starts it.
void start_group_results(const engine::Handle<multiplayer_controller>& c);
// Shows the hand-over card's object and its message for player 1..5.
void show_handover(const engine::Handle<multiplayer>& m, int which_player);
// 1 when test 1..15 is finished in the composer's answer array, else 0.
int finished_test(const engine::Handle<functions_testing>& f, int whichtest);

}  // namespace reading_calls
}  // namespace vellmira
