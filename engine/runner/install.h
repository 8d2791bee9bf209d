#pragma once
// Engine-wide pieces that every run needs, installed once by the program and by the test
// harness (a second call replaces the first registration, so calling again is harmless).
namespace engine {

// Dump sections of the scripted run:
//   "texts":    every active text label of the loaded scene, [{"name": object, "text": shown}]
//   "targets":  names of the active objects that take pointer events, once each, in tree order
//   "requests": HTTP requests sent since the last dump, [{"url": u, "fields": [[k, v], ...]}]
void install_engine_dump_sections();

// Frame systems: the pointer event system (engine/ui/event_system.h, which also clears its
// state), and in the late phase the delivery of HTTP results and of the service stand-ins'
// events on the main thread.
void install_engine_systems();

}  // namespace engine
