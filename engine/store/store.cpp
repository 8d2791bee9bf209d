#include "engine/store/store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/json_int.h"
#include "engine/core/json_text.h"
#include "engine/log/log.h"

namespace engine {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence that starts at s[i], or 0 when it is ill-formed.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char c = p[i];
  std::size_t len = 0;
  unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c < 0x80) len = 1;
  else if (c >= 0xC2 && c <= 0xDF) len = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  }
  if (len == 0 || i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned b = p[i + k];
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return len;
}

// `s` with every ill-formed UTF-8 sequence replaced by U+FFFD: `s` itself when it has none,
// else the repaired copy, held in `fixed`.
std::string_view valid_utf8(std::string_view s, std::string& fixed) {
  std::size_t i = 0;
  // ASCII, the most of every text, eight bytes at a time.
  for (std::uint64_t eight = 0; i + 8 <= s.size(); i += 8) {
    std::memcpy(&eight, s.data() + i, 8);
    if (eight & 0x8080808080808080u) break;
  }
  while (i < s.size()) {
    const std::size_t len = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : utf8_length(s, i);
    if (len == 0) break;
    i += len;
  }
  if (i == s.size()) return s;
  fixed.assign(s.substr(0, i));
  while (i < s.size()) {
    if (const std::size_t len = utf8_length(s, i)) {
      fixed.append(s.substr(i, len));
      i += len;
    } else {
      fixed += kReplacement;
      ++i;
    }
  }
  return fixed;
}

// The value of the four hex digits at s[i], or -1.
int hex4(std::string_view s, std::size_t i) {
  if (i + 4 > s.size()) return -1;
  int v = 0;
  for (std::size_t k = i; k < i + 4; ++k) {
    const char c = s[k];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The end of the run from s[i] of bytes that stand in a JSON string as they are (printable
// ASCII other than the quote and the backslash), eight bytes at a time where it can: a word is
// passed over when none of its bytes is below 0x20, at or above 0x80, a quote or a backslash.
std::size_t plain_run_end(std::string_view s, std::size_t i) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  // The high bit of each byte that is 0, and perhaps of some above it (never of none).
  auto zero_bytes = [](std::uint64_t w) { return (w - kOnes) & ~w & kHigh; };
  for (std::uint64_t w = 0; i + 8 <= s.size(); i += 8) {
    std::memcpy(&w, s.data() + i, 8);
    if ((((w - 0x20 * kOnes) & ~w) | w | zero_bytes(w ^ ('"' * kOnes)) | zero_bytes(w ^ ('\\' * kOnes))) & kHigh)
      break;
  }
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
    ++i;
  }
  return i;
}

// JSON text whose strings (keys and values) all hold valid text, so that one bad text costs
// only itself: ill-formed UTF-8, an escape of a lone surrogate and an unknown or cut escape
// become U+FFFD (as set_string() does); a raw control character is escaped. Outside the strings
// nothing changes, so a text that is not JSON stays not JSON. Returns how many strings changed;
// `out` holds the repaired text, or stays empty when nothing needed a repair (the text stands).
// Runs of bytes that stand are copied whole, and not at all while nothing has changed.
int repair_strings(std::string_view s, std::string& out) {
  out.clear();
  std::size_t done = 0;  // s[0, done) is in `out`, once something has changed
  // s[from, to) becomes `with`.
  auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
    if (out.empty()) out.reserve(s.size() + 16);
    out.append(s.substr(done, from - done)).append(with);
    done = to;
  };
  int repaired = 0;
  std::size_t i = 0;
  while ((i = s.find('"', i)) != std::string_view::npos) {
    ++i;  // in a string
    bool changed = false;
    while (i < s.size() && s[i] != '"') {
      i = plain_run_end(s, i);
      if (i == s.size() || s[i] == '"') break;
      const unsigned char c = static_cast<unsigned char>(s[i]);
      std::size_t len = 0;  // bytes that stand
      if (c == '\\' && i + 1 < s.size()) {
        const char e = s[i + 1];
        if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) len = 2;
        else if (e == 'u') {
          const int u = hex4(s, i + 2);
          const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
          if (u >= 0 && !high && !low) len = 6;
          else if (high && s.substr(i + 6, 2) == "\\u") {
            const int next = hex4(s, i + 8);
            if (next >= 0xDC00 && next <= 0xDFFF) len = 12;
          }
          if (len == 0 && u >= 0) {
            replace(i, i + 6, "\\ufffd");  // the escape of a lone surrogate
            i += 6;
            changed = true;
            continue;
          }
        }
        if (len == 0) {
          replace(i, i + 2, kReplacement);  // an unknown or cut escape
          i += 2;
          changed = true;
          continue;
        }
      } else if (c < 0x20) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", c);
        replace(i, i + 1, esc);
        ++i;
        changed = true;
        continue;
      } else if ((len = utf8_length(s, i)) == 0) {
        replace(i, i + 1, kReplacement);
        ++i;
        changed = true;
        continue;
      }
      i += len;
    }
    if (i >= s.size()) break;  // a string not closed: not JSON, whatever it holds
    ++i;
    repaired += changed;
  }
  if (!out.empty()) out.append(s.substr(done));
  return repaired;
}

// What a flat value the store cannot hold is, for its log line: its kind and the value as it
// stands (cut).
std::string describe(const json& v) {
  if (v.is_number_float() && std::fabs(v.get<double>()) == DBL_MAX)
    return std::string(v.get<double>() < 0 ? "a negative" : "a") + " number beyond the range of a double";
  return std::string(v.type_name()) + " " + dump_json(v).substr(0, 40);
}

// The members of a preferences file's top object, read event by event into a store's maps, the
// last of a key standing: texts and 32-bit integers are kept, any other value is left out, its
// key in `unusable` (and the number it held in `numbers`), what it was in `left_out` for its log
// line. A list or an object is told by its kind and size only, never walked (it may be nested
// deeper than any recursion survives), and nothing is made of what the file holds besides.
class FileEvents final : public JsonEvents {
 public:
  FileEvents(PreferenceStore::Map& values, std::set<std::string, std::less<>>& unusable,
             std::map<std::string, double, std::less<>>& numbers)
      : values_(values), unusable_(unusable), numbers_(numbers) {}

  std::map<std::string, std::string> left_out;  // key: what it held
  bool object() const { return object_; }       // whether the top value is an object

  // Back to nothing read: the maps empty.
  void restart() {
    values_.clear();
    unusable_.clear();
    numbers_.clear();
    left_out.clear();
    depth_ = 0;
    object_ = false;
  }

  bool null() override { return flat(nullptr); }
  bool boolean(bool v) override { return flat(v); }
  bool number_integer(number_integer_t v) override { return flat(v); }
  bool number_unsigned(number_unsigned_t v) override { return flat(v); }
  bool number_float(number_float_t v, const string_t&) override { return flat(v); }
  bool string(string_t& v) override {
    if (member()) keep(std::move(v));
    else counted();
    return true;
  }
  bool binary(binary_t&) override { return true; }  // not in JSON text
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool key(string_t& v) override {
    if (depth_ == 1) key_ = std::move(v);
    else if (depth_ == 2 && inner_object_) inner_keys_.insert(std::move(v));
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Whether the value read now is a member of the top object.
  bool member() const { return depth_ == 1 && object_; }
  // A value inside a member that is a list: one more item (an object counts its keys).
  void counted() {
    if (depth_ == 2 && !inner_object_) ++inner_items_;
  }
  bool flat(const json& v) {
    if (!member()) counted();
    else if (const std::optional<int> i = json_int(v)) keep(*i);
    else leave_out(describe(v), v.is_number() ? std::optional(v.get<double>()) : std::nullopt);
    return true;
  }
  bool open(bool is_object) {
    if (depth_ == 0) object_ = is_object;
    else if (member()) inner_object_ = is_object, inner_items_ = 0, inner_keys_.clear();
    else counted();
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    if (member())
      leave_out(inner_object_ ? "an object of " + std::to_string(inner_keys_.size()) + " members"
                              : "a list of " + std::to_string(inner_items_) + " items",
                std::nullopt);
    return true;
  }
  void keep(PreferenceStore::Value v) {
    unusable_.erase(key_);
    numbers_.erase(key_);
    left_out.erase(key_);
    // At the end first: a file the store wrote holds its keys in order.
    values_.insert_or_assign(values_.end(), std::move(key_), std::move(v));
  }
  void leave_out(std::string what, std::optional<double> number) {
    values_.erase(key_);
    if (number) numbers_.insert_or_assign(key_, *number);
    else numbers_.erase(key_);
    unusable_.insert(key_);
    left_out.insert_or_assign(std::move(key_), std::move(what));
  }

  PreferenceStore::Map& values_;
  std::set<std::string, std::less<>>& unusable_;
  std::map<std::string, double, std::less<>>& numbers_;
  int depth_ = 0;        // lists and objects open
  bool object_ = false;  // the top value is an object
  std::string key_;      // of the member read now
  // The member read now, when it is a list or an object: which, and its size so far.
  bool inner_object_ = false;
  std::size_t inner_items_ = 0;
  std::set<std::string> inner_keys_;
};

// UTC, so that kept files sort by name in the order they were made.
std::string timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::string errno_text() { return std::strerror(errno); }

bool fsync_dir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

fs::path folder_of(const fs::path& p) {
  return p.parent_path().empty() ? fs::path(".") : p.parent_path();
}

constexpr std::string_view kTmpInfix = ".tmp-";

// A temporary name beside `target` that no other writer (another thread or process) uses.
fs::path temp_name(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  fs::path tmp = target;
  tmp += std::string(kTmpInfix) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  return tmp;
}

// Writes bytes to a new temporary file beside `target`, flushed to disk. Logs on failure.
bool write_temp(const fs::path& tmp, std::string_view bytes) {
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    log("store: cannot create " + tmp.string() + ": " + errno_text());
    return false;
  }
  auto fail = [&](const char* what) {
    log("store: cannot " + std::string(what) + " " + tmp.string() + ": " + errno_text());
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    done += static_cast<std::size_t>(w);
  }
  if (::fsync(fd) != 0) return fail("flush");
  if (::close(fd) != 0) {
    log("store: cannot close " + tmp.string() + ": " + errno_text());
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Writes bytes to `target` through a temporary file + fsync + rename. Logs on failure.
bool write_atomically(const fs::path& target, std::string_view bytes) {
  const fs::path tmp = temp_name(target);
  if (!write_temp(tmp, bytes)) return false;
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    log("store: cannot replace " + target.string() + ": " + errno_text());
    ::unlink(tmp.c_str());
    return false;
  }
  fsync_dir(folder_of(target));
  return true;
}

// Gives `source` a new name <prefix><UTC stamp>-<nnn> that no existing file has, without ever
// replacing one: a hard link that fails on an existing name, then the source name is removed.
// Returns the new name, or empty (errno set) when that was impossible.
fs::path keep_under_new_name(const fs::path& source, const std::string& prefix) {
  const std::string base = prefix + timestamp() + "-";
  // Past the highest counter of this second, so that a newer file always sorts later.
  int next = 0;
  {
    const fs::path b(base);
    const std::string name_base = b.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(folder_of(b), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.starts_with(name_base))
        next = std::max(next, std::atoi(name.c_str() + name_base.size()) + 1);
    }
  }
  for (int n = next; n < 1000; ++n) {
    char num[16];
    std::snprintf(num, sizeof num, "%03d", n);
    const fs::path target = base + num;
    if (::link(source.c_str(), target.c_str()) == 0) {
      ::unlink(source.c_str());
      fsync_dir(folder_of(target));
      return target;
    }
    if (errno == EEXIST) continue;
    // A file system without hard links: a rename onto a name just seen free.
    std::error_code ec;
    if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
      if (fs::exists(target, ec)) continue;
      if (::rename(source.c_str(), target.c_str()) == 0) return target;
    }
    return {};
  }
  errno = EEXIST;
  return {};
}

// Deletes all but the newest `keep` files of the folder whose names start with `prefix`.
void prune_kept(const fs::path& folder, const std::string& prefix, int keep) {
  std::vector<fs::path> kept;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with(prefix)) kept.push_back(it->path());
  if (static_cast<int>(kept.size()) <= keep) return;
  std::sort(kept.begin(), kept.end());
  for (std::size_t i = 0; i + keep < kept.size(); ++i) fs::remove(kept[i], ec);
}

// Removes temporary files left by saves of processes that no longer run.
void remove_stale_temps(const fs::path& folder) {
  const std::string prefix = std::string(FileStore::kFileName) + std::string(kTmpInfix);
  const std::string legacy = std::string(FileStore::kFileName) + ".tmp";
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == legacy) {
      stale.push_back(it->path());
      continue;
    }
    if (!name.starts_with(prefix)) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(it->path());
  }
  for (const auto& p : stale) fs::remove(p, ec);
}

bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = std::move(ss).str();
  return true;
}

// The file's bytes for `values` (`name` for the log line); false when a load would refuse them.
bool encode(const PreferenceStore::Map& values, const std::string& name, std::string& bytes) {
  json doc = json::object();
  for (const auto& [key, v] : values) {
    if (const int* i = std::get_if<int>(&v)) doc[key] = *i;
    else doc[key] = std::get<std::string>(v);
  }
  bytes = dump_json(doc, -1, /*replace_invalid_utf8=*/true) + "\n";
  if (bytes.size() > FileStore::kMaxFileSize) {
    log("store: not saving " + name + ": " + std::to_string(bytes.size()) +
        " bytes is more than the " + std::to_string(FileStore::kMaxFileSize) + " a load accepts");
    return false;
  }
  return true;
}
}  // namespace

// ---- PreferenceStore ----------------------------------------------------------------

int PreferenceStore::get_int(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : 0;
}

std::string PreferenceStore::get_string(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string{};
}

bool PreferenceStore::has_key(std::string_view key) const {
  return values_.find(key) != values_.end();
}

// A key set again (each save point sets every stored key) keeps its node and its text's room.
PreferenceStore::Value& PreferenceStore::slot(std::string_view key) {
  std::string fixed;
  key = valid_utf8(key, fixed);
  auto it = values_.find(key);
  if (it == values_.end()) it = values_.emplace(std::string(key), 0).first;
  return it->second;
}

void PreferenceStore::set_int(std::string_view key, int value) { slot(key) = value; }

void PreferenceStore::set_string(std::string_view key, std::string_view value) {
  std::string fixed;
  value = valid_utf8(value, fixed);
  Value& v = slot(key);
  if (std::string* text = std::get_if<std::string>(&v)) text->assign(value);
  else v = std::string(value);
}

void PreferenceStore::delete_key(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void PreferenceStore::delete_all() { values_.clear(); }

std::optional<std::string> PreferenceStore::read_file_bytes(std::string_view bytes,
                                                            const std::string& name, int& repaired) {
  repaired = 0;
  if (bytes.size() > FileStore::kMaxFileSize)
    return "larger than " + std::to_string(FileStore::kMaxFileSize) + " bytes";
  std::string fixed;
  repaired = repair_strings(bytes, fixed);
  FileEvents events(values_, unusable_keys_, unusable_numbers_);
  const bool read = read_json(fixed.empty() ? bytes : std::string_view(fixed), events,
                              [&] { events.restart(); });
  if (!read || !events.object()) {
    events.restart();
    return read ? "not a JSON object" : "not valid JSON";
  }
  for (const auto& [key, what] : events.left_out)
    log("store: " + name + ": key \"" + key + "\" holds " + what +
        ", neither a 32-bit integer nor a text; left out");
  persisted_ = values_;
  return std::nullopt;
}

// ---- MemoryStore ----------------------------------------------------------------------

bool MemoryStore::save() {
  ++save_count_;
  persisted_ = values_;
  return true;
}

MemoryStore::MemoryStore(std::string_view file_bytes) {
  int repaired = 0;
  if (std::optional<std::string> why = read_file_bytes(file_bytes, FileStore::kFileName, repaired))
    refusal_ = std::move(*why);
}

std::optional<std::string> MemoryStore::file_bytes() const {
  std::string bytes;
  if (!encode(values_, FileStore::kFileName, bytes)) return std::nullopt;
  return bytes;
}

bool MemoryStore::backup() {
  if (save_count_ == 0) return false;
  ++backup_count_;
  backed_up_ = persisted_;
  return true;
}

// ---- FileStore ------------------------------------------------------------------------

FileStore::FileStore(fs::path folder) : folder_(std::move(folder)) { load(); }

namespace {
void wait_for_states_in_flight();
bool write_store_file(const fs::path& folder, const fs::path& file, const std::string& bytes);
}  // namespace

void FileStore::load() {
  wait_for_states_in_flight();  // what this process handed on to be saved is read back
  values_.clear();
  persisted_.clear();
  unusable_keys_.clear();
  unusable_numbers_.clear();
  const fs::path path = file();
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  if (ec) {
    // Cannot even tell whether it exists (permissions on the folder): keep hands off.
    may_write_ = false;
    log("store: cannot reach " + path.string() + ": " + ec.message() + "; saving is disabled");
    return;
  }
  remove_stale_temps(folder_);
  if (!exists) return;

  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxFileSize) {
    set_aside(ec ? "cannot size it: " + ec.message()
                 : "larger than " + std::to_string(kMaxFileSize) + " bytes");
    return;
  }
  std::string text;
  if (!read_file(path, text)) {
    set_aside("cannot read it");
    return;
  }
  int repaired = 0;
  if (const std::optional<std::string> why = read_file_bytes(text, path.string(), repaired)) {
    set_aside(*why);
    return;
  }
  if (repaired > 0 || !unusable_keys_.empty()) write_back(text, repaired);
}

// The file read with repairs is replaced by what the store holds, the file as it was kept
// first; without that copy it stays as it is.
void FileStore::write_back(std::string_view text, int repaired) {
  const fs::path path = file();
  std::string what;
  if (repaired > 0)
    what = std::to_string(repaired) +
           (repaired == 1 ? " text was not valid UTF-8 and is" : " texts were not valid UTF-8 and are") +
           " read with U+FFFD in place of each fault";
  if (!unusable_keys_.empty())
    what += (what.empty() ? "" : "; ") + std::to_string(unusable_keys_.size()) +
            (unusable_keys_.size() == 1 ? " value was" : " values were") + " left out";
  const fs::path copy = keep_copy(text, path.string() + ".broken-");
  if (copy.empty()) {
    log("store: " + path.string() + ": " + what + "; no copy of the file as it was could be kept (" +
        errno_text() + "), so it stays as it is");
    return;
  }
  prune_kept(folder_, std::string(kFileName) + ".broken-", kKeptFiles);
  std::string bytes;
  const bool written = bytes_to_save(bytes) && write_store_file(folder_, path, bytes);
  log("store: " + path.string() + ": " + what + "; the file as it was is kept as " + copy.string() +
      (written ? " and the file now holds what was read" : ", and the file could not be rewritten"));
}

void FileStore::set_aside(const std::string& why) {
  const fs::path path = file();
  const std::string prefix = path.string() + ".broken-";
  const fs::path target = keep_under_new_name(path, prefix);
  if (target.empty()) {
    may_write_ = false;
    log("store: " + path.string() + " is unusable (" + why + ") and could not be moved aside (" +
        errno_text() + "); starting empty, saving is disabled");
    return;
  }
  moved_aside_ = target;
  log("store: " + path.string() + " is unusable (" + why + "); moved to " + target.string() +
      ", starting empty");
  prune_kept(folder_, std::string(kFileName) + ".broken-", kKeptFiles);
}

bool FileStore::bytes_to_save(std::string& bytes) {
  if (!may_write_) {
    log("store: not saving over " + file().string() + ", which could not be read or moved aside");
    return false;
  }
  return encode(values_, file().string(), bytes);
}

namespace {
// The folder, made when missing, then the bytes written through a temporary file.
bool write_store_file(const fs::path& folder, const fs::path& file, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    log("store: cannot create " + folder.string() + ": " + ec.message());
    return false;
  }
  return write_atomically(file, bytes);
}
}  // namespace

namespace {
// The states handed on in this process and not yet written: a store opened meanwhile waits for
// them, so it reads what was saved before it.
struct InFlight {
  std::mutex mutex;
  std::condition_variable none;
  int states = 0;
  void add(int n) {
    std::lock_guard<std::mutex> lock(mutex);
    states += n;
    if (states == 0) none.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    none.wait(lock, [&] { return states == 0; });
  }
};
InFlight& in_flight() {
  static InFlight* f = new InFlight;  // never destroyed: writers may end after static objects
  return *f;
}
void wait_for_states_in_flight() { in_flight().wait(); }
}  // namespace

// One thread that writes the states handed to it, one at a time, in order: a state handed on
// while another is being written waits, and a newer one takes its place.
struct FileStore::Writer {
  std::mutex mutex;
  std::condition_variable wake, idle;
  std::optional<std::pair<std::string, Map>> next;  // bytes and the values they hold
  bool writing = false, stop = false;
  bool failed = false;  // since the last wait_saved()
  Map written;          // the values of the last state written whole
  std::thread thread;

  Writer(fs::path folder, fs::path file, Map on_disk) : written(std::move(on_disk)) {
    thread = std::thread([this, folder = std::move(folder), file = std::move(file)] {
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        wake.wait(lock, [&] { return stop || next; });
        if (!next) return;  // stopped with nothing left to write
        auto [bytes, values] = std::move(*next);
        next.reset();
        writing = true;
        lock.unlock();
        const bool ok = write_store_file(folder, file, bytes);
        lock.lock();
        writing = false;
        if (ok) written = std::move(values);
        else failed = true;
        in_flight().add(-1);
        idle.notify_all();
      }
    });
  }
  ~Writer() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    wake.notify_all();
    thread.join();  // what was handed on is written first
  }
};

FileStore::~FileStore() { writer_.reset(); }

void FileStore::save_soon() {
  std::string bytes;
  if (!bytes_to_save(bytes)) return;
  if (!writer_) writer_ = std::make_unique<Writer>(folder_, file(), persisted_);
  {
    std::lock_guard<std::mutex> lock(writer_->mutex);
    if (!writer_->next) in_flight().add(1);  // else it takes the place of one not yet written
    writer_->next.emplace(std::move(bytes), values_);
  }
  writer_->wake.notify_one();
  persisted_ = values_;
}

bool FileStore::wait_saved() {
  if (!writer_) return true;
  std::unique_lock<std::mutex> lock(writer_->mutex);
  writer_->idle.wait(lock, [&] { return !writer_->next && !writer_->writing; });
  if (!writer_->failed) return true;
  writer_->failed = false;
  persisted_ = writer_->written;  // what the file holds: the values since count as unsaved
  return false;
}

bool FileStore::save() {
  wait_saved();
  std::string bytes;
  if (!bytes_to_save(bytes) || !write_store_file(folder_, file(), bytes)) return false;
  persisted_ = values_;
  if (writer_) {
    std::lock_guard<std::mutex> lock(writer_->mutex);
    writer_->written = values_;
  }
  return true;
}

fs::path FileStore::keep_copy(std::string_view bytes, const std::string& prefix) const {
  const fs::path tmp = temp_name(file());
  if (!write_temp(tmp, bytes)) return {};
  const fs::path target = keep_under_new_name(tmp, prefix);
  if (target.empty()) {
    const int err = errno;
    ::unlink(tmp.c_str());
    errno = err;
  }
  return target;
}

bool FileStore::backup() {
  wait_saved();  // the copy is of the last state saved
  std::string bytes;
  if (!read_file(file(), bytes)) return false;
  const fs::path target = keep_copy(bytes, file().string() + ".bak-");
  if (target.empty()) {
    log("store: cannot keep a backup of " + file().string() + ": " + errno_text());
    return false;
  }
  last_backup_ = target;
  log("store: kept a backup of " + file().string() + " as " + target.string());
  prune_kept(folder_, std::string(kFileName) + ".bak-", kKeptFiles);
  return true;
}

// ---- FolderLock -----------------------------------------------------------------------

std::unique_ptr<FolderLock> FolderLock::take(const fs::path& folder, std::string& why, Refusal* refusal) {
  auto refuse = [&](Refusal r, std::string text) {
    why = std::move(text);
    if (refusal) *refusal = r;
    return nullptr;
  };
  std::error_code made, looked;
  fs::create_directories(folder, made);
  const fs::file_status st = fs::status(folder, looked);
  if (fs::exists(st) && !fs::is_directory(st))
    return refuse(Refusal::kFolder, "cannot use " + folder.string() + ": it is a file, not a folder");
  if (!fs::is_directory(st))
    return refuse(Refusal::kFolder,
                  "cannot create " + folder.string() + ": " + (made ? made : looked).message());
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return refuse(Refusal::kFolder, "cannot write to " + folder.string() + ": " + errno_text());
  const fs::path path = folder / "preferences.lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return refuse(Refusal::kFolder, "cannot open " + path.string() + ": " + errno_text());
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool held = errno == EWOULDBLOCK;
    const std::string text = held ? "another instance is using " + folder.string()
                                  : "cannot lock " + path.string() + ": " + errno_text();
    ::close(fd);
    return refuse(held ? Refusal::kInUse : Refusal::kFolder, text);
  }
  return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() { ::close(fd_); }

// ---- active store ---------------------------------------------------------------------

namespace {
std::unique_ptr<PreferenceStore>& active() {
  static std::unique_ptr<PreferenceStore> store = std::make_unique<MemoryStore>();
  return store;
}
}  // namespace

PreferenceStore& prefs() { return *active(); }

void set_prefs(std::unique_ptr<PreferenceStore> store) {
  active() = store ? std::move(store) : std::make_unique<MemoryStore>();
}

}  // namespace engine
