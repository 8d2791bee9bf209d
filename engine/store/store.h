#pragma once
// Key-value preference store of integers and texts.
//
// Keys and texts are arbitrary UTF-8 (empty, long, quotes, control characters, NUL all
// round-trip). Invalid UTF-8 in a text is replaced by U+FFFD when it is set, so what is in
// memory is exactly what a save writes. Reading a missing key (or a key of the other type)
// gives 0 or the empty text. Main thread only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/platform/paths.h"

namespace engine {

class PreferenceStore {
 public:
  using Value = std::variant<int, std::string>;
  using Map = std::map<std::string, Value, std::less<>>;

  virtual ~PreferenceStore() = default;

  int get_int(std::string_view key) const;             // missing or a text -> 0
  std::string get_string(std::string_view key) const;  // missing or an int -> ""
  bool has_key(std::string_view key) const;
  void set_int(std::string_view key, int value);
  void set_string(std::string_view key, std::string_view value);
  void delete_key(std::string_view key);
  void delete_all();

  // Makes the current values durable. Returns false (and logs) when that failed.
  virtual bool save() = 0;
  // Keeps a copy of what was last saved (FileStore: preferences.json.bak). Returns false
  // when there is nothing to copy or the copy failed.
  virtual bool backup() = 0;

  const Map& values() const { return values_; }

 protected:
  Map values_;
};

// In-memory store for tests: save() and backup() only count and snapshot.
class MemoryStore final : public PreferenceStore {
 public:
  bool save() override;
  bool backup() override;
  int save_count() const { return save_count_; }
  int backup_count() const { return backup_count_; }
  const Map& saved() const { return saved_; }        // values at the last save()
  const Map& backed_up() const { return backed_up_; }  // saved() at the last backup()

 private:
  int save_count_ = 0;
  int backup_count_ = 0;
  Map saved_;
  Map backed_up_;
};

// The store as preferences.json (one JSON object: ints as numbers, texts as strings) in a
// folder, read once at construction.
//  - save(): writes preferences.json.tmp, flushes and fsyncs it, renames it over
//    preferences.json and fsyncs the folder; a crash leaves the old or the new file whole.
//    A stale .tmp left by a crash is ignored on load and replaced by the next save.
//  - A file that cannot be read or parsed, is not an object, or holds a value that is not
//    a 32-bit integer or a string is moved to preferences.json.broken-<YYYYmmdd-HHMMSS>
//    with a log line, and the store starts empty. If it cannot be moved aside, save()
//    refuses to write (so it is never overwritten) and returns false.
class FileStore final : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "preferences.json";
  static constexpr std::uintmax_t kMaxFileSize = 64u << 20;  // larger files count as broken

  explicit FileStore(std::filesystem::path folder = data_dir());

  bool save() override;
  bool backup() override;  // copies preferences.json to preferences.json.bak (atomically)

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file() const { return folder_ / kFileName; }
  // Where a broken file was moved at load; empty when the file was fine or absent.
  const std::filesystem::path& moved_aside() const { return moved_aside_; }

 private:
  void load();
  void set_aside(const std::string& why);

  std::filesystem::path folder_;
  std::filesystem::path moved_aside_;
  bool may_write_ = true;
};

// The active store. Until set_prefs() is called this is an empty MemoryStore.
PreferenceStore& prefs();
void set_prefs(std::unique_ptr<PreferenceStore> store);

}  // namespace engine
