// Any preferences.json: the store reads it (or refuses it, as the file store moves such a file
// aside) and the state record loads from the store. The reading and writing are the file
// store's own, on bytes in memory (the file's handling itself is the store tests'). When the
// input is JSON, nothing is lost: every stored key whose value the
// state record can hold loads as it stands (a later run), and a first run starts only from a
// GL_FIRST_SAVE that is missing or a number of 0 or less. What is saved then parses, and a
// second start from it loads the same.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/store/store.h"
#include "src/core/dates.h"
#include "src/core/globals.h"
#include "test/fuzz/fuzz_support.h"

using Value = engine::PreferenceStore::Value;
using vellmira::globals;

namespace {

// The stored keys and the values a load takes as they stand, written out here on their own
// (texts: any; answers texts are left out, since a load repairs the slots they hold).
struct Known {
  bool text = false;
  int lo = INT_MIN, hi = INT_MAX;
};
using KnownKeys = std::unordered_map<std::string, Known>;
const KnownKeys& known_keys() {
  static const auto keys = [] {
    KnownKeys k = {
        {"GL_FIRST_SAVE", {false, 1, INT_MAX}}, {"language", {false, 0, 8}},
        {"demo_gdpr_consent", {false, 0, 2}},   {"sound_mute", {false, 0, 1}},
        {"music_mute", {false, 0, 1}},          {"user_selected", {false, 0, 4}},
        {"agreed_policy", {false, 0, 2}},       {"SV_ACHIEVEMENTS", {true}},
    };
    for (int i = 0; i < 5; ++i) {
      const std::string n = std::to_string(i);
      k["user_name" + n] = {true};
      k["user_surname" + n] = {true};
      k["string_email" + n] = {true};
      k["user_gender" + n] = {false, 0, 1};
      k["user_birthDay" + n] = {false, 1, 31};
      k["user_birthMonth" + n] = {false, 1, 12};
      k["user_birthYear" + n] = {false, vellmira::dates::kFirstYear, vellmira::dates::last_year()};
      k["agreed_subscribe" + n] = {false, 0, 1};
    }
    return k;
  }();
  return keys;
}

// A reader of JSON text on its own (so that it does not share the faults of the one under
// test): whether the text is one JSON value (any depth, numbers of any size), and for a top
// object each stored key's value, the last of a key standing.
struct Member {
  std::optional<Value> value;       // a text, or an integer within the int range
  std::optional<bool> nonpositive;  // for a number: whether it is 0 or less
};
using Members = std::map<const KnownKeys::value_type*, Member>;  // by stored key
class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}

  bool read(Members& members) {
    skip();
    const bool object = peek() == '{';
    std::vector<char> open;  // the lists and objects being read
    std::string key;
    do {
      skip();
      const int depth = static_cast<int>(open.size());
      // A value, unless a list or an object ends here.
      if (!open.empty() && (peek() == ']' || peek() == '}')) {
        if ((peek() == ']') != (open.back() == '[') || !empty_) return false;
        ++i_;
        open.pop_back();
      } else {
        if (!open.empty() && open.back() == '{') {
          if (!string(&key)) return false;
          skip();
          if (peek() != ':') return false;
          ++i_;
          skip();
        }
        Member m;
        if (peek() == '[' || peek() == '{') {
          open.push_back(t_[i_++]);
          empty_ = true;
          if (object && depth == 1) keep(key, m, members);
          continue;
        }
        if (!scalar(m)) return false;
        if (object && depth == 1) keep(key, m, members);
      }
      // After a value: a comma, or the ends of lists and objects.
      for (;;) {
        skip();
        if (open.empty()) return i_ == t_.size();
        if (peek() == ',') {
          ++i_;
          empty_ = false;
          break;
        }
        if (peek() != (open.back() == '[' ? ']' : '}')) return false;
        ++i_;
        open.pop_back();
      }
    } while (true);
  }

 private:
  static void keep(const std::string& key, const Member& m, Members& members) {
    if (const auto k = known_keys().find(key); k != known_keys().end()) members[&*k] = m;
  }
  char peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
  void skip() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'))
      ++i_;
  }
  // A string: printable ASCII without escapes stands for itself; any other string token the
  // library reads alone, the same as any reader of JSON would.
  bool string(std::string* out) {
    if (peek() != '"') return false;
    std::size_t j = i_ + 1;
    bool plain = true;
    while (j < t_.size() && t_[j] != '"') {
      plain = plain && t_[j] >= 0x20 && t_[j] < 0x7f && t_[j] != '\\';
      j += t_[j] == '\\' ? 2 : 1;
    }
    if (j >= t_.size()) return false;
    if (plain) {
      if (out) *out = t_.substr(i_ + 1, j - i_ - 1);
    } else {
      const auto v = nlohmann::json::parse(t_.substr(i_, j + 1 - i_), nullptr, false);
      if (!v.is_string()) return false;
      if (out) *out = v.get<std::string>();
    }
    i_ = j + 1;
    return true;
  }
  bool digits() {
    const std::size_t from = i_;
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
    return i_ > from;
  }
  bool scalar(Member& m) {
    std::string s;
    if (peek() == '"') {
      if (!string(&s)) return false;
      m.value = s;
      return true;
    }
    for (std::string_view word : {"true", "false", "null"})
      if (t_.substr(i_, word.size()) == word) {
        i_ += word.size();
        return true;
      }
    const std::size_t from = i_;
    const bool minus = peek() == '-';
    if (minus) ++i_;
    if (peek() == '0') ++i_;
    else if (!digits()) return false;
    bool integer = true, zero = true;
    for (std::size_t k = from; k < i_; ++k) zero = zero && (t_[k] == '-' || t_[k] == '0');
    if (peek() == '.') {
      ++i_;
      integer = false;
      const std::size_t f = i_;
      if (!digits()) return false;
      for (std::size_t k = f; k < i_; ++k) zero = zero && t_[k] == '0';
    }
    if (peek() == 'e' || peek() == 'E') {
      ++i_;
      integer = false;
      if (peek() == '+' || peek() == '-') ++i_;
      if (!digits()) return false;
    }
    // As near as a double holds it: 1e-400 reads as 0.
    m.nonpositive = minus || zero ||
                    std::strtod(std::string(t_.substr(from, i_ - from)).c_str(), nullptr) == 0;
    if (integer && i_ - from < 12) {
      const long long v = std::stoll(std::string(t_.substr(from, i_ - from)));
      if (v >= INT_MIN && v <= INT_MAX) m.value = static_cast<int>(v);
    }
    return true;
  }

  std::string_view t_;
  std::size_t i_ = 0;
  bool empty_ = false;  // nothing read yet in the innermost list or object
};

// The state record loaded from `store` (made the active store), its stored fields then put
// back into the store as a save point does. A load sets every stored field, and the answer
// arrays it parses into start from nothing; the rest of the record is made once (the build
// settings are slow to read).
const engine::MemoryStore& load(std::unique_ptr<engine::MemoryStore> store) {
  static const bool made = [] {
    globals::restore_class_defaults();
    return true;
  }();
  (void)made;
  const engine::MemoryStore& loaded = *store;
  engine::set_prefs(std::move(store));
  for (int i = 0; i < globals::kProfileCount; ++i) *globals::profile_answers(i) = {};
  globals::load_globals();
  globals::store_globals();
  return loaded;
}

// For an input that is JSON, each stored key whose value the state record can hold as it
// stands has it in `loaded`.
void check_kept(std::string_view text, const engine::PreferenceStore::Map& loaded) {
  Members members;
  if (!Reader(text).read(members)) return;
  const auto stamp = members.find(&*known_keys().find("GL_FIRST_SAVE"));
  const bool first_run = stamp == members.end() || stamp->second.nonpositive.value_or(false);
  for (const auto& [k, m] : members) {
    const auto& [key, known] = *k;
    if (first_run || !m.value) continue;
    const int* i = std::get_if<int>(&*m.value);
    if (known.text ? i != nullptr : (!i || *i < known.lo || *i > known.hi)) continue;
    const auto it = loaded.find(key);
    if (it == loaded.end() || it->second != *m.value)
      std::fprintf(stderr, "fuzz: the value of \"%s\" is lost\n", key.c_str());
    VM_FUZZ_CHECK(it != loaded.end() && it->second == *m.value);
  }
}

// Hashes for the caches below: of stored values, and of all a store read.
std::size_t combine(std::size_t h, std::size_t part) {
  return h ^ (part + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2));
}
struct MapHash {
  std::size_t operator()(const engine::PreferenceStore::Map& m) const {
    std::size_t h = m.size();
    for (const auto& [key, value] : m)
      h = combine(combine(h, std::hash<std::string>{}(key)), std::hash<Value>{}(value));
    return h;
  }
  std::size_t operator()(const engine::PreferenceStore::Map* m) const { return (*this)(*m); }
};
struct SameMap {
  bool operator()(const engine::PreferenceStore::Map* a, const engine::PreferenceStore::Map* b) const {
    return *a == *b;
  }
};
// All a store read: its values, the values it left out and the numbers they held.
struct Read {
  engine::PreferenceStore::Map values;
  std::set<std::string, std::less<>> unusable;
  std::map<std::string, double, std::less<>> numbers;

  static std::map<std::string, double, std::less<>> numbers_of(const engine::MemoryStore& s) {
    std::map<std::string, double, std::less<>> n;
    for (const std::string& key : s.unusable_keys())
      if (const auto v = s.unusable_number(key)) n[key] = *v;
    return n;
  }
  explicit Read(const engine::MemoryStore& s)
      : values(s.values()), unusable(s.unusable_keys()), numbers(numbers_of(s)) {}
  bool is(const engine::MemoryStore& s) const {
    return values == s.values() && unusable == s.unusable_keys() && numbers == numbers_of(s);
  }
  static std::size_t hash(const engine::MemoryStore& s) {
    std::size_t h = MapHash{}(s.values());
    for (const std::string& key : s.unusable_keys()) h = combine(h, std::hash<std::string>{}(key));
    return h;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::set_log_to_stderr(false);
    return true;
  }();
  (void)quiet;
  using Map = engine::PreferenceStore::Map;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto store = std::make_unique<engine::MemoryStore>(text);
  engine::take_log_lines();  // a value left out or repaired logs a line; none must pile up

  // A load depends on nothing but what the store read (values, values left out and the numbers
  // they held): the state loaded from a read seen before (every input the store refuses reads
  // as nothing) is taken as it was then. A second start depends on nothing but the state the
  // first one saved: a state whose file was read back before is not read back again. So every
  // input run twice allocates nothing the second time, which is how the fuzzer's leak check
  // tells a leak from a cache.
  static std::unordered_multimap<std::size_t, std::pair<Read, Map>> loaded_before;
  static std::unordered_set<const Map*, MapHash, SameMap> saved_before;  // in loaded_before
  const std::size_t read = Read::hash(*store);
  for (auto [it, end] = loaded_before.equal_range(read); it != end; ++it)
    if (it->second.first.is(*store)) {
      check_kept(text, it->second.second);
      return 0;
    }
  if (loaded_before.size() >= 4096) saved_before.clear(), loaded_before.clear();  // bounded memory
  Map& first = loaded_before.emplace(read, std::pair(Read(*store), Map()))->second.second;
  const engine::MemoryStore& loaded = load(std::move(store));
  first = loaded.values();
  check_kept(text, first);

  // The state as loaded, written: a second start reads the file it made, whole and clean, and
  // loads the same.
  if (saved_before.find(&first) == saved_before.end()) {
    const std::optional<std::string> saved = loaded.file_bytes();
    VM_FUZZ_CHECK(saved);
    const engine::MemoryStore& again = load(std::make_unique<engine::MemoryStore>(*saved));
    VM_FUZZ_CHECK(again.refusal().empty() && again.unusable_keys().empty());
    VM_FUZZ_CHECK(again.values() == first);
    saved_before.insert(&first);
  }
  engine::take_log_lines();
  return 0;
}
