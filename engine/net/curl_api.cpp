/*
 * Loads libcurl at run time and hands out a table of its functions. curl_api() picks the file
 * name, looks it up in a map of files already tried, and calls load_curl() only for a new one.
 * Failures are remembered like successes, so a missing library is tried and logged once per file
 * name. One mutex guards the map and the chosen name.
 */
#include "engine/net/curl_api.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

#include "engine/log/log.h"

namespace engine::net {
namespace {

// The name the system's libcurl is installed under (its soname).
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct CurlLoader {
  std::mutex mutex;
  std::string file;  // empty: kCurlLibrary
  // Each file tried: its table (null when it could not be loaded) and why not. Tables are
  // never freed, and libraries never unloaded, so a table handed out stays valid.
  struct Tried {
    std::unique_ptr<CurlApi> api;
    std::string why;
  };
  std::map<std::string, Tried> tried;
};

CurlLoader& curl_loader() {
  static CurlLoader* loader = new CurlLoader;  // outlives every thread that may still use it
  return *loader;
}

template <typename Fn>
bool curl_symbol(void* lib, const char* name, Fn& fn, std::string& why) {
  fn = reinterpret_cast<Fn>(dlsym(lib, name));
  // Only the first missing name is kept for the message.
  if (fn == nullptr && why.empty()) why = std::string("it has no ") + name;
  return fn != nullptr;
}

CurlLoader::Tried load_curl(const std::string& file) {
  CurlLoader::Tried t;
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
  // library's symbols out of the lookup for libraries loaded afterwards.
  void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    // dlerror() may return null, and building a string from null is undefined, hence the check
    // below.
    const char* e = dlerror();
    t.why = "the network library cannot be loaded (" + (e != nullptr ? std::string(e) : file) + ")";
    return t;
  }
  auto api = std::make_unique<CurlApi>();
  std::string missing;
  // Kept out of the table because it is called only here, once for each file that loads.
  decltype(&curl_global_init) global_init = nullptr;
  bool ok = curl_symbol(lib, "curl_global_init", global_init, missing);
  // &= does not short-circuit, so every lookup runs even after one has failed.
  ok &= curl_symbol(lib, "curl_easy_init", api->easy_init, missing);
  ok &= curl_symbol(lib, "curl_easy_cleanup", api->easy_cleanup, missing);
  ok &= curl_symbol(lib, "curl_easy_setopt", api->easy_setopt, missing);
  ok &= curl_symbol(lib, "curl_easy_getinfo", api->easy_getinfo, missing);
  ok &= curl_symbol(lib, "curl_easy_perform", api->easy_perform, missing);
  ok &= curl_symbol(lib, "curl_easy_strerror", api->easy_strerror, missing);
  ok &= curl_symbol(lib, "curl_slist_append", api->slist_append, missing);
  ok &= curl_symbol(lib, "curl_slist_free_all", api->slist_free_all, missing);
  ok &= curl_symbol(lib, "curl_multi_init", api->multi_init, missing);
  ok &= curl_symbol(lib, "curl_multi_cleanup", api->multi_cleanup, missing);
  ok &= curl_symbol(lib, "curl_multi_add_handle", api->multi_add_handle, missing);
  ok &= curl_symbol(lib, "curl_multi_remove_handle", api->multi_remove_handle, missing);
  ok &= curl_symbol(lib, "curl_multi_perform", api->multi_perform, missing);
  ok &= curl_symbol(lib, "curl_multi_info_read", api->multi_info_read, missing);
  ok &= curl_symbol(lib, "curl_multi_poll", api->multi_poll, missing);
  ok &= curl_symbol(lib, "curl_multi_wakeup", api->multi_wakeup, missing);
  ok &= curl_symbol(lib, "curl_url", api->url, missing);
  ok &= curl_symbol(lib, "curl_url_set", api->url_set, missing);
  ok &= curl_symbol(lib, "curl_url_get", api->url_get, missing);
  ok &= curl_symbol(lib, "curl_url_cleanup", api->url_cleanup, missing);
  ok &= curl_symbol(lib, "curl_free", api->free, missing);
  if (!ok) {
    t.why = "the network library " + file + " is too old: " + missing;
    return t;  // left loaded: a library that ran its constructors is not safely unloaded
  }
  // Runs before the table is handed out, so no caller can reach libcurl before its global setup.
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    t.why = "the network library " + file + " did not start";
    return t;
  }
  t.api = std::move(api);
  return t;
}

}  // namespace

const CurlApi* curl_api(std::string* why) {
  CurlLoader& l = curl_loader();
  // Held through the load itself: a second thread asking meanwhile waits for the result instead of
  // loading and initialising again.
  std::lock_guard lock(l.mutex);
  const std::string file = l.file.empty() ? kCurlLibrary : l.file;
  auto it = l.tried.find(file);
  if (it == l.tried.end()) {
    it = l.tried.emplace(file, load_curl(file)).first;
    if (!it->second.api) log("http: " + it->second.why);
  }
  // Empty after a success, so an old message in the caller's string is cleared.
  if (why != nullptr) *why = it->second.why;
  return it->second.api.get();
}

void set_curl_library(std::string file) {
  CurlLoader& l = curl_loader();
  std::lock_guard lock(l.mutex);
  // Takes effect at the next curl_api() call. Tables already handed out keep working, and
  // returning to a file tried before reuses its entry.
  l.file = std::move(file);
}

}  // namespace engine::net
