#pragma once
// Form POST requests with their results delivered on the main thread.
//
// post_form() checks the url (check_url() below), records the request (take_sent_requests())
// and hands it to the current transport; the callback runs later inside pump_main_thread(), never inside post_form().
// A request whose owner token has expired by then is dropped: a request not yet sent is not
// sent, a finished one's callback is not called. An empty token means "no owner".
//
// Transports:
//  - stub (the default, so tests and headless runs never touch the network): answers from
//    the settings http_stub_status / http_stub_reply (<APP>_HTTP_STUB_STATUS=200
//    <APP>_HTTP_STUB_REPLY='|sent|' for a scripted run); status 0 or unset answers with
//    a network error. It runs on the main thread inside the next pump_main_thread(), so a
//    headless run sees its reply at a fixed frame.
//  - curl (use_curl_transport(), the windowed app): libcurl on one worker thread that runs
//    the requests side by side (a hung one holds back no other), at most max_parallel at
//    once; body application/x-www-form-urlencoded (values escaped with curl_easy_escape), TLS
//    peers and host names verified (against ca_file when set), each request with its own
//    connect time-out (10 s) and total time-out (30 s), reply capped at 1 MiB, https only
//    (plain http to loopback hosts), no redirects followed. Its reply reaches the first
//    pump_main_thread() after it finished.
//  - set_transport(fn): a function of the test or harness, run like the stub.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/owner_token.h"

namespace engine::net {

struct HttpResult {
  bool network_error = false;  // no reply: refused, time-out, TLS failure, reply too large...
  bool http_error = false;     // a reply with status 400 or above
  long status = 0;             // HTTP status, 0 without a reply
  std::string text;            // reply body
  std::string error;           // what went wrong, empty on success
};

using FormFields = std::vector<std::pair<std::string, std::string>>;
using Callback = std::function<void(const HttpResult&)>;
using Transport = std::function<HttpResult(const std::string& url, const FormFields& fields)>;

struct SentRequest {
  std::string url;
  FormFields fields;
};

struct CurlOptions {
  long connect_timeout_ms = 10'000;  // each request's own
  long total_timeout_ms = 30'000;
  std::size_t max_reply_bytes = 1u << 20;
  std::size_t max_parallel = 4;  // requests under way at once; later ones wait their turn
  // Certificate authorities that verify the peers, in one PEM file; empty: the system's.
  // post_form() takes the setting ca_file when this is empty.
  std::string ca_file;
};

void post_form(std::string url, FormFields fields, Callback callback, OwnerToken owner = {});

// Delivers finished requests' callbacks on the calling (main) thread; runs the stub or
// custom transport for requests posted since the last call.
void pump_main_thread();

// Every request posted since the last call, in order (the scripted-run dump).
std::vector<SentRequest> take_sent_requests();

void use_stub_transport();
void use_curl_transport(CurlOptions options = {});
void set_transport(Transport transport);  // empty function: the stub

// While held, finished replies wait and pump_main_thread() delivers none (a scripted run can
// keep a reply back past a time-out). Releasing delivers them at the next pump.
void hold_replies(bool hold);

// Requests posted whose callback has not yet been delivered or dropped.
std::size_t pending_requests();
// Blocks until the worker has nothing waiting or under way, at most `timeout`. True when idle.
bool wait_worker_idle(std::chrono::milliseconds timeout);

// Back to the initial state: stub transport, nothing pending or recorded, replies not held.
void reset();

// The pieces, for direct use and tests.
std::string encode_form(const FormFields& fields);  // k=v&k=v with both sides escaped
// Where a form may go: https, or plain http to a loopback host (127.0.0.0/8, ::1,
// localhost); a url without a scheme means https. post_form() and curl_post() refuse any
// other url with a network error, and post nothing.
struct UrlCheck {
  std::string url;      // the url as posted, scheme included; empty when refused
  std::string refused;  // why not, empty when allowed
};
UrlCheck check_url(const std::string& url);
HttpResult curl_post(const std::string& url, const FormFields& fields, const CurlOptions& options = {});
HttpResult stub_post(const std::string& url, const FormFields& fields);

}  // namespace engine::net
