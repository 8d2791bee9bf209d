/*
 * Puts eight language components on one new child of the root and returns that child, so that the
 * caller can add further components.
 */
#include "src/scenes/game_object.h"

#include "src/core/language.h"

namespace vellmira::scenes {

engine::Object* build_game_object(engine::Object& root) {
  engine::Object* game = root.add_child("Game");
  game->add<language_english>();
  game->add<language_greek>();
  game->add<language_german>();
  game->add<language_french>();
  game->add<language_spanish>();
  game->add<language_italian>();
  game->add<language_portuguese>();
  game->add<language_russian>();
  return game;
}

}  // namespace vellmira::scenes
