#include "engine/store/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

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
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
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

std::string timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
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

// Writes bytes to `target` through `target`.tmp + fsync + rename. Logs on failure.
bool write_atomically(const fs::path& target, std::string_view bytes) {
  fs::path tmp = target;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    log("store: cannot create " + tmp.string() + ": " + errno_text());
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      log("store: cannot write " + tmp.string() + ": " + errno_text());
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  if (::fsync(fd) != 0) {
    log("store: cannot flush " + tmp.string() + ": " + errno_text());
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::close(fd) != 0) {
    log("store: cannot close " + tmp.string() + ": " + errno_text());
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    log("store: cannot replace " + target.string() + ": " + errno_text());
    ::unlink(tmp.c_str());
    return false;
  }
  fsync_dir(target.parent_path().empty() ? fs::path(".") : target.parent_path());
  return true;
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

bool PreferenceStore::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

void PreferenceStore::set_int(std::string_view key, int value) { values_.insert_or_assign(valid_utf8(key), value); }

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
  saved_ = values_;
  return true;
}

bool MemoryStore::backup() {
  if (save_count_ == 0) return false;
  ++backup_count_;
  backed_up_ = saved_;
  return true;
}

// ---- FileStore ------------------------------------------------------------------------

FileStore::FileStore(fs::path folder) : folder_(std::move(folder)) { load(); }

void FileStore::load() {
  values_.clear();
  const fs::path path = file();
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  if (ec) {
    // Cannot even tell whether it exists (permissions on the folder): keep hands off.
    may_write_ = false;
    log("store: cannot reach " + path.string() + ": " + ec.message() + "; saving is disabled");
    return;
  }
  if (!exists) return;

  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxFileSize) {
    set_aside(ec ? "cannot size it: " + ec.message() : "larger than " + std::to_string(kMaxFileSize) + " bytes");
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
    } else if (v.is_number_integer() && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
      loaded.insert_or_assign(key, v.get<int>());
    } else {
      set_aside("value of key \"" + key + "\" is neither a 32-bit integer nor a text");
      return;
    }
  }
  values_ = std::move(loaded);
}

void FileStore::set_aside(const std::string& why) {
  const fs::path path = file();
  const std::string base = path.string() + ".broken-" + timestamp();
  fs::path target = base;
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec) && n < 1000; ++n) target = base + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) {
    may_write_ = false;
    log("store: " + path.string() + " is unusable (" + why + ") and could not be moved aside (" + ec.message() +
        "); starting empty, saving is disabled");
    return;
  }
  moved_aside_ = target;
  log("store: " + path.string() + " is unusable (" + why + "); moved to " + target.string() + ", starting empty");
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
  const std::string bytes = doc.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
  return write_atomically(file(), bytes);
}

bool FileStore::backup() {
  std::string bytes;
  if (!read_file(file(), bytes)) return false;
  fs::path bak = folder_ / kFileName;
  bak += ".bak";
  return write_atomically(bak, bytes);
}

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
