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
#include <optional>
#include <set>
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
  // Makes the current values durable without waiting for the medium where the store can: they
  // are taken now, in the order of the calls (a later save is never overtaken by an earlier
  // one), and written in the background. Stores without a background writer save at once.
  virtual void save_soon() { save(); }
  // Waits until every background write has ended; false when one failed since the last wait,
  // and the values it held then count as unsaved again (changed_since_save()).
  virtual bool wait_saved() { return true; }
  // Keeps a copy of what was last saved (FileStore: a new preferences.json.bak-<stamp>).
  // Returns false when there is nothing to copy or the copy failed.
  virtual bool backup() = 0;

  const Map& values() const { return values_; }
  // What the store last read from or wrote to its medium.
  const Map& persisted() const { return persisted_; }
  // Whether the values differ from what was last read or saved.
  bool changed_since_save() const { return values_ != persisted_; }
  // Keys whose stored value had a type the store cannot hold (a fraction, a truth value,
  // null, a list, an object, an integer outside the int range). They were left out at load, each
  // with one log line; the rest of the file was kept.
  const std::set<std::string, std::less<>>& unusable_keys() const { return unusable_keys_; }
  bool unusable(std::string_view key) const {
    return unusable_keys_.find(key) != unusable_keys_.end();
  }
  // The number an unusable key held (a fraction, an integer outside the int range; a number
  // beyond the range of a double reads as the largest double of its sign), so that a caller
  // can still tell its sign; nothing for a key that held no number or was not left out.
  std::optional<double> unusable_number(std::string_view key) const {
    auto it = unusable_numbers_.find(key);
    if (it == unusable_numbers_.end()) return std::nullopt;
    return it->second;
  }

 protected:
  // Reads the bytes of a preferences file into this empty store (`name` for the log lines):
  // texts repaired, each value the store cannot hold left out with a log line. Returns why the
  // bytes are unusable as a whole (too large, not JSON, not an object), the store staying
  // empty, or nothing; `repaired` is how many texts were repaired.
  std::optional<std::string> read_file_bytes(std::string_view bytes, const std::string& name, int& repaired);

  Map values_;
  Map persisted_;
  std::set<std::string, std::less<>> unusable_keys_;
  std::map<std::string, double, std::less<>> unusable_numbers_;

 private:
  // The value under `key` (made valid UTF-8), a new one (0) when the key is missing.
  Value& slot(std::string_view key);
};

// In-memory store for tests: save() and backup() only count and snapshot. One made from the
// bytes of a preferences file reads them as FileStore reads its file (the same repairs, values
// left out and refusals), and file_bytes() are the bytes FileStore writes for the values: the
// file's reading and writing without the file.
class MemoryStore final : public PreferenceStore {
 public:
  MemoryStore() = default;
  explicit MemoryStore(std::string_view file_bytes);
  // Why the bytes it was made from are unusable as a whole (FileStore moves such a file aside
  // and starts empty, as this store does); empty when they were read.
  const std::string& refusal() const { return refusal_; }
  // The file FileStore writes for the current values; nothing (logged) when it would not write.
  std::optional<std::string> file_bytes() const;

  bool save() override;
  bool backup() override;
  int save_count() const { return save_count_; }
  int backup_count() const { return backup_count_; }
  const Map& saved() const { return persisted_; }      // values at the last save()
  const Map& backed_up() const { return backed_up_; }  // saved() at the last backup()

 private:
  int save_count_ = 0;
  int backup_count_ = 0;
  Map backed_up_;
  std::string refusal_;
};

// The store as preferences.json (one compact JSON object: ints as numbers, texts as strings)
// in a folder, read once at construction.
//  - save(): writes preferences.json.tmp-<pid>-<n> (a name no other writer uses), flushes and
//    fsyncs it, renames it over preferences.json and fsyncs the folder; a crash leaves the
//    old or the new file whole. save_soon() hands the same write to a thread of the store's
//    (of states handed on while one is written, only the newest is written next); save(),
//    backup() and the store's end wait for it first. Temporary files of processes that are gone are removed at
//    load. A state whose file would be larger than kMaxFileSize is not written (load would
//    refuse it), so every file the store writes can be read back.
//  - A file that cannot be read or parsed, or is not an object, is moved to
//    preferences.json.broken-<UTC stamp>-<n> with a log line, and the store starts empty. If
//    it cannot be moved aside, save() refuses to write (so it is never overwritten) and
//    returns false. A value of a type the store cannot hold costs only its key
//    (unusable_keys()). A text that is not valid (ill-formed UTF-8, the escape of a lone
//    surrogate or an unknown escape) gets U+FFFD in place of what is wrong, as set_string()
//    does, and a raw control character is taken as its escape; every other key is kept.
//  - A file read with a repaired text or a value left out is written back at once, holding
//    exactly what was read (the repaired texts, without the values left out), once the file
//    as it was is kept as preferences.json.broken-<UTC stamp>-<n>: the next load finds it clean
//    and keeps no further copy. Nothing changed after the load can reach this write.
//  - Kept files (backups and broken files) never overwrite one another; the newest
//    kKeptFiles of each kind stay, older ones are deleted after a new one is written.
class FileStore final : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "preferences.json";
  static constexpr std::uintmax_t kMaxFileSize = 64u << 20;  // larger files count as broken
  static constexpr int kKeptFiles = 10;

  explicit FileStore(std::filesystem::path folder = data_dir());
  ~FileStore() override;

  bool save() override;
  void save_soon() override;
  bool wait_saved() override;
  bool backup() override;  // copies preferences.json to a new preferences.json.bak-<stamp>-<n>

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file() const { return folder_ / kFileName; }
  // Where a broken file was moved at load; empty when the file was fine or absent.
  const std::filesystem::path& moved_aside() const { return moved_aside_; }
  // Where the last backup() wrote; empty before the first.
  const std::filesystem::path& last_backup() const { return last_backup_; }

 private:
  void load();
  void set_aside(const std::string& why);
  void write_back(std::string_view text, int repaired);
  // The file's bytes for the current values; false (logged) when they must not be written.
  bool bytes_to_save(std::string& bytes);
  // Writes `bytes` to a new kept file <prefix><stamp>-<n>; its name, or empty (errno set).
  std::filesystem::path keep_copy(std::string_view bytes, const std::string& prefix) const;

  std::filesystem::path folder_;
  std::filesystem::path moved_aside_;
  std::filesystem::path last_backup_;
  bool may_write_ = true;
  struct Writer;
  std::unique_ptr<Writer> writer_;  // made at the first save_soon()
};

// One instance per preferences folder: an exclusive lock on <folder>/preferences.lock held
// for the life of the object (the system drops it when the process ends, however it ends).
class FolderLock {
 public:
  enum class Refusal {
    kInUse,   // another process holds the lock
    kFolder,  // the folder cannot be made, is not a folder, or cannot be written
  };
  // The lock, or nullptr with `why` (which folder, what is wrong) and `refusal` set. The folder
  // is made when missing and must be writable, since every save writes a file into it.
  static std::unique_ptr<FolderLock> take(const std::filesystem::path& folder, std::string& why,
                                          Refusal* refusal = nullptr);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

// The active store. Until set_prefs() is called this is an empty MemoryStore.
PreferenceStore& prefs();
void set_prefs(std::unique_ptr<PreferenceStore> store);

}  // namespace engine
