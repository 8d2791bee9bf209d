/*
 * Walks the global field list with a macro, storing each value in JSON under its own name.
 */
#include "src/core/globals_dump.h"

#include "src/core/globals.h"

namespace vellmira {

nlohmann::json globals_to_json() {
  nlohmann::json j;
#define VM_DUMP(type, name, class_default, kept) j[#name] = globals::name;
  VM_GLOBALS_FIELDS(VM_DUMP)
#undef VM_DUMP
  j["MAX_ANSWERS"] = globals::MAX_ANSWERS;
  return j;
}

}  // namespace vellmira
