#include "engine/store/store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"

namespace engine {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Replaces every ill-formed UTF-8 sequence by U+FFFD.
std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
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
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      unsigned b = p[i + k];
      ok = (k == 1) ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    }
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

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

void PreferenceStore::set_int(std::string_view key, int value) {
  values_.insert_or_assign(valid_utf8(key), value);
}

void PreferenceStore::set_string(std::string_view key, std::string_view value) {
  values_.insert_or_assign(valid_utf8(key), valid_utf8(value));
}

void PreferenceStore::delete_key(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void PreferenceStore::delete_all() { values_.clear(); }

// ---- MemoryStore ----------------------------------------------------------------------

bool MemoryStore::save() {
  ++save_count_;
  persisted_ = values_;
  return true;
}

bool MemoryStore::backup() {
  if (save_count_ == 0) return false;
  ++backup_count_;
  backed_up_ = persisted_;
  return true;
}

// ---- FileStore ------------------------------------------------------------------------

FileStore::FileStore(fs::path folder) : folder_(std::move(folder)) { load(); }

void FileStore::load() {
  values_.clear();
  persisted_.clear();
  unusable_keys_.clear();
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
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    set_aside("not valid JSON");
    return;
  }
  if (!doc.is_object()) {
    set_aside("not a JSON object");
    return;
  }
  Map loaded;
  for (auto& [key, v] : doc.items()) {
    if (v.is_string()) {
      loaded.insert_or_assign(key, v.get<std::string>());
    } else if (v.is_number_integer() && v >= std::numeric_limits<int>::min() &&
               v <= std::numeric_limits<int>::max()) {
      loaded.insert_or_assign(key, v.get<int>());
    } else {
      unusable_keys_.insert(key);
      log("store: " + path.string() + ": key \"" + key + "\" holds " + std::string(v.type_name()) +
          " " + v.dump(-1, ' ', false, json::error_handler_t::replace).substr(0, 40) +
          ", neither a 32-bit integer nor a text; left out");
    }
  }
  values_ = std::move(loaded);
  persisted_ = values_;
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

bool FileStore::save() {
  if (!may_write_) {
    log("store: not saving over " + file().string() + ", which could not be read or moved aside");
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    log("store: cannot create " + folder_.string() + ": " + ec.message());
    return false;
  }
  json doc = json::object();
  for (const auto& [key, v] : values_) {
    if (const int* i = std::get_if<int>(&v)) doc[key] = *i;
    else doc[key] = std::get<std::string>(v);
  }
  const std::string bytes = doc.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  if (bytes.size() > kMaxFileSize) {
    log("store: not saving " + file().string() + ": " + std::to_string(bytes.size()) +
        " bytes is more than the " + std::to_string(kMaxFileSize) + " a load accepts");
    return false;
  }
  if (!write_atomically(file(), bytes)) return false;
  persisted_ = values_;
  return true;
}

bool FileStore::backup() {
  std::string bytes;
  if (!read_file(file(), bytes)) return false;
  const fs::path tmp = temp_name(file());
  if (!write_temp(tmp, bytes)) return false;
  const fs::path target = keep_under_new_name(tmp, file().string() + ".bak-");
  if (target.empty()) {
    log("store: cannot keep a backup of " + file().string() + ": " + errno_text());
    ::unlink(tmp.c_str());
    return false;
  }
  last_backup_ = target;
  log("store: kept a backup of " + file().string() + " as " + target.string());
  prune_kept(folder_, std::string(kFileName) + ".bak-", kKeptFiles);
  return true;
}

// ---- FolderLock -----------------------------------------------------------------------

std::unique_ptr<FolderLock> FolderLock::take(const fs::path& folder, std::string& why) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path path = folder / "preferences.lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = "cannot open " + path.string() + ": " + errno_text();
    return nullptr;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    why = errno == EWOULDBLOCK ? "another instance is using " + folder.string()
                               : "cannot lock " + path.string() + ": " + errno_text();
    ::close(fd);
    return nullptr;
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
