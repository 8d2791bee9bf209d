#pragma once
// The system's libcurl, loaded when a request first needs it rather than with the program: it
// and the TLS libraries it brings hold several MB that a run which never goes online would
// carry for nothing. Everything in engine/net that talks to the network calls it through the
// table below.
//
// When the library cannot be loaded, curl_api() returns null and says why; the callers answer
// as if the network were not reachable (a network error, a failed probe), and nothing is sent.
#include <string>

#include <curl/curl.h>

namespace engine::net {

struct CurlApi {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_wakeup) multi_wakeup;
  decltype(&curl_url) url;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_free) free;
};

// The library's functions, loaded (and curl_global_init run) on the first call from any
// thread; null when it cannot be loaded or lacks one of them, and `why` (when given) then
// says so. A table once returned stays valid for the rest of the run.
const CurlApi* curl_api(std::string* why = nullptr);

// The file curl_api() loads from now on (the system's libcurl by default: empty). Tests point
// it at a library that does not exist to see the network fail the way it does without one.
void set_curl_library(std::string file);

}  // namespace engine::net
