/*
 * Posts forms over HTTP and delivers the replies on the thread that calls pump_main_thread().
 * post_form() checks the url and queues a job: real transfers go to a worker thread driving one
 * libcurl multi handle, while stub and custom transports run inside the pump. Either way the
 * finished job lands in the done queue, and the pump then calls its callback. One mutex guards the
 * shared State, and a generation number lets reset() disown work that is still under way.
 */
#include "engine/net/http.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/log/log.h"
#include "engine/net/curl_api.h"
#include "engine/settings/settings.h"

namespace engine::net {
namespace {

enum class Mode { Stub, Custom, Curl };

// Set when the program ends; running transfers stop.
std::atomic<bool> g_stop{false};

struct Job {
  // The State generation at posting time; once reset() has moved that on, the job's result is
  // thrown away.
  unsigned generation = 0;
  std::string url;
  FormFields fields;
  Callback callback;
  OwnerToken owner;
  CurlOptions options;  // the real transport's, taken when the request was posted
  HttpResult result;
};

struct State {
  std::mutex mutex;
  std::condition_variable wake;     // worker without transfers: a job or stop
  std::condition_variable idle_cv;  // waiters of wait_worker_idle
  Mode mode = Mode::Stub;
  Transport custom;
  CurlOptions curl_options;
  std::deque<Job> main_jobs;    // for the stub / custom transport, run in pump
  std::deque<Job> worker_jobs;  // for curl, waiting for a free place
  std::deque<Job> done;         // finished, waiting for delivery
  std::vector<SentRequest> sent;
  // Transfers the worker had under way when it last took the lock; wait_worker_idle() relies on
  // it.
  std::size_t worker_running = 0;
  // While true, finished jobs stay in done and no callbacks run.
  bool hold = false;
  unsigned generation = 0;
  // Requests posted but neither handed over for delivery nor dropped because their owner went.
  std::size_t pending = 0;
  const CurlApi* curl = nullptr;  // the worker's library, loaded when it started
  CURLM* multi = nullptr;         // the worker's; lives as long as the worker
  std::thread worker;

  // The worker sleeps in one of two places: on the condition variable when it has no transfers, in
  // multi_poll() when it has some. Both are woken, and the caller holds the mutex because multi is
  // shared.
  void wake_worker() {
    wake.notify_all();
    if (multi != nullptr) curl->multi_wakeup(multi);
  }

  // The lock is released before the join because the worker needs it to notice g_stop. The multi
  // handle is freed only after the join, when nothing uses it any more.
  ~State() {
    {
      std::lock_guard lock(mutex);
      g_stop = true;
      wake_worker();
    }
    if (worker.joinable()) worker.join();
    if (multi != nullptr) curl->multi_cleanup(multi);
  }
};

State& state() {
  static State s;
  return s;
}

struct Body {
  std::string text;
  std::size_t cap = 0;
  bool too_large = false;
};

std::size_t on_write(char* data, std::size_t size, std::size_t n, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t bytes = size * n;
  // A chunk that would pass the cap is refused whole: with cap 10 and 8 bytes stored, 4 more make
  // 12, so none of them is kept.
  if (body->text.size() + bytes > body->cap) {
    body->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  body->text.append(data, bytes);
  return bytes;
}

int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return g_stop.load() ? 1 : 0;  // abort transfers when shutting down
}

// One POST on an easy handle: what the handle points to lives here, so a Transfer never
// moves once set up.
struct Transfer {
  const CurlApi* curl = nullptr;
  // Null exactly when refused is set; callers test this before using the handle.
  CURL* h = nullptr;
  curl_slist* headers = nullptr;
  Body reply;
  std::size_t max_reply_bytes = 0;
  std::string refused;  // set instead of a handle when the url may not be posted to
  char errbuf[CURL_ERROR_SIZE] = {};

  Transfer(const std::string& url, const FormFields& fields, const CurlOptions& options);
  ~Transfer() {
    if (headers != nullptr) curl->slist_free_all(headers);
    if (h != nullptr) curl->easy_cleanup(h);
  }
  // The handle holds the addresses of reply and errbuf, so a copy would leave it pointing into
  // another object.
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  HttpResult result(CURLcode rc) const;
};

Transfer::Transfer(const std::string& url, const FormFields& fields, const CurlOptions& options)
    : max_reply_bytes(options.max_reply_bytes) {
  // Each early return leaves h null with a reason in refused, which result() turns into a network
  // error.
  std::string why;
  curl = curl_api(&why);
  if (curl == nullptr) {
    refused = "not reachable: " + why;
    return;
  }
  const UrlCheck target = check_url(url);
  if (!target.refused.empty()) {
    refused = target.refused;
    return;
  }
  h = curl->easy_init();
  if (h == nullptr) {
    refused = "cannot create an HTTP request";
    return;
  }
  const std::string body = encode_form(fields);
  reply.cap = options.max_reply_bytes;
  headers = curl->slist_append(nullptr, "Expect:");  // no 100-continue round trip

  curl->easy_setopt(h, CURLOPT_URL, target.url.c_str());
  curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(h, CURLOPT_POST, 1L);
  // The size has to be set before COPYPOSTFIELDS, which uses it to know how much to copy. The copy
  // is needed because body ends with this constructor, before the transfer runs.
  curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl->easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
  curl->easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to match the host name.
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl->easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
  // Redirects are not followed, so the url that passed check_url() is the only one contacted; a
  // 302 comes back as an ordinary reply with status 302.
  curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for time-outs, which do not suit a program with several
  // threads.
  curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
  curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
  curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, on_write);
  curl->easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  // Progress is off by default; without this on_progress would not be called and g_stop could not
  // abort a transfer.
  curl->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl->easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
}

// Call it once the transfer has ended. Without a handle, rc is ignored and the refusal is
// reported.
HttpResult Transfer::result(CURLcode rc) const {
  HttpResult r;
  if (h == nullptr) {
    r.network_error = true;
    r.error = refused;
  } else if (rc != CURLE_OK) {
    r.network_error = true;
    // Tested first because libcurl itself reports an oversized reply only as a write error.
    if (reply.too_large)
      r.error = "reply larger than " + std::to_string(max_reply_bytes) + " bytes";
    else r.error = errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl->easy_strerror(rc));
  } else {
    long status = 0;
    curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    r.text = reply.text;
    // The reply text is kept along with the error, so a callback can read the body of a 404.
    if (status >= 400) {
      r.http_error = true;
      r.error = "HTTP/1.1 " + std::to_string(status);
    }
  }
  return r;
}

// The worker runs every transfer on one multi handle: each has its own time-outs, and at most
// max_parallel of them are under way at once; the others wait in order.
void worker_loop() {
  State& s = state();
  struct Running {
    Job job;
    std::unique_ptr<Transfer> transfer;
  };
  std::vector<Running> running;
  CURLM* multi = nullptr;
  const CurlApi* curl = nullptr;
  {
    std::lock_guard lock(s.mutex);
    multi = s.multi;
    curl = s.curl;
  }
  for (;;) {
    {
      std::unique_lock lock(s.mutex);
      if (g_stop.load()) break;
      // The front job's own limit decides, with 0 treated as 1. With a limit of 2 and two
      // transfers running, it waits and so does everything behind it.
      while (!s.worker_jobs.empty() &&
             running.size() < std::max<std::size_t>(1, s.worker_jobs.front().options.max_parallel)) {
        Job job = std::move(s.worker_jobs.front());
        s.worker_jobs.pop_front();
        if (!owner_alive(job.owner)) {  // its owner went while it waited: not sent
          // reset() has already zeroed the count, so a job from an older generation must not lower
          // it again.
          if (job.generation == s.generation && s.pending > 0) --s.pending;
          continue;
        }
        // This takes the loader's mutex while State's is held, as post_form() also does; taking
        // them in the opposite order elsewhere could deadlock.
        auto transfer = std::make_unique<Transfer>(job.url, job.fields, job.options);
        if (transfer->h == nullptr) {
          job.result = transfer->result(CURLE_OK);
          if (job.generation == s.generation) s.done.push_back(std::move(job));
          continue;
        }
        curl->multi_add_handle(multi, transfer->h);
        // Only the pointer moves; the Transfer stays at its heap address, so the addresses given
        // to libcurl hold even when the vector grows.
        running.push_back({std::move(job), std::move(transfer)});
      }
      // Published under the lock and before the notification, so waiters see the current count.
      s.worker_running = running.size();
      if (running.empty()) {
        if (s.worker_jobs.empty()) s.idle_cv.notify_all();
        s.wake.wait(lock, [&] { return g_stop.load() || !s.worker_jobs.empty(); });
        continue;
      }
    }
    // From here the lock is not held, so posting and pumping go on while data moves.
    int still_running = 0;
    curl->multi_perform(multi, &still_running);
    int left = 0;
    while (CURLMsg* m = curl->multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(running.begin(), running.end(),
                             [&](const Running& r) { return r.transfer->h == m->easy_handle; });
      if (it == running.end()) continue;
      // Copied first because removing the handle invalidates the message m points to.
      const CURLcode rc = m->data.result;
      curl->multi_remove_handle(multi, it->transfer->h);
      Job job = std::move(it->job);
      // The result must be taken before the erase below, which destroys the transfer and its reply
      // buffer.
      job.result = it->transfer->result(rc);
      running.erase(it);
      std::lock_guard lock(s.mutex);
      if (job.generation == s.generation) s.done.push_back(std::move(job));
    }
    // Sleeps up to 200 ms, returning early on socket activity or on wake_worker().
    curl->multi_poll(multi, nullptr, 0, 200, nullptr);
  }
  // Handles are detached before running is destroyed, since a handle must leave its multi before
  // cleanup. Transfers cut off here produce no reply.
  for (Running& r : running) curl->multi_remove_handle(multi, r.transfer->h);
}

bool is_loopback_host(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (host == "localhost" || host == "[::1]") return true;
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

std::string url_part(const CurlApi& curl, CURLU* u, CURLUPart part) {
  char* v = nullptr;
  std::string out;
  if (curl.url_get(u, part, &v, 0) == CURLUE_OK && v != nullptr) out = v;
  // The string belongs to libcurl and must go back through its own free, which accepts null.
  curl.free(v);
  return out;
}

// What a form value becomes in the body: letters, digits and -._~ as they are, every other
// byte as %XX.
void append_escaped(std::string& out, const std::string& v) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const char ch : v) {
    // isalnum() is undefined for negative values, which a plain char above 0x7F can be.
    const auto c = static_cast<unsigned char>(ch);
    // The range test keeps out bytes that some locales count as letters.
    if (std::isalnum(c) != 0 && c < 0x80) out += ch;
    else if (c == '-' || c == '.' || c == '_' || c == '~') out += ch;
    else {
      out += '%';
      // High half first: a space is 0x20 and becomes %20.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace

UrlCheck check_url(const std::string& url) {
  UrlCheck r;
  std::string why;
  const CurlApi* curl = curl_api(&why);
  if (curl == nullptr) {
    r.refused = "not reachable: " + why;
    return r;
  }
  CURLU* u = curl->url();
  // A url without a scheme is read as https.
  if (u == nullptr || curl->url_set(u, CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK) {
    r.refused = "not a valid url";
  } else {
    // The decision uses libcurl's parsed parts, and the url returned is rebuilt from the same
    // parse, so the address checked is the address posted to.
    const std::string scheme = url_part(*curl, u, CURLUPART_SCHEME);
    if (scheme == "https" || (scheme == "http" && is_loopback_host(url_part(*curl, u, CURLUPART_HOST))))
      r.url = url_part(*curl, u, CURLUPART_URL);
    else if (scheme == "http") r.refused = "plain http goes only to loopback hosts";
    else r.refused = "only https is used";
  }
  if (u != nullptr) curl->url_cleanup(u);
  // Ensures that exactly one of url and refused is filled, even if rebuilding the url failed.
  if (r.url.empty() && r.refused.empty()) r.refused = "not a valid url";
  return r;
}

// Fields keep their order and duplicates: a = "1 2" and b = "x&y" give a=1%202&b=x%26y.
std::string encode_form(const FormFields& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += '&';
    append_escaped(out, fields[i].first);
    out += '=';
    append_escaped(out, fields[i].second);
  }
  return out;
}

// Blocks the calling thread until the transfer ends and bypasses the queues, so it is neither
// counted as pending nor recorded as sent.
HttpResult curl_post(const std::string& url, const FormFields& fields, const CurlOptions& options) {
  Transfer t(url, fields, options);
  return t.result(t.h != nullptr ? t.curl->easy_perform(t.h) : CURLE_OK);
}

HttpResult stub_post(const std::string&, const FormFields&) {
  HttpResult r;
  const int status = settings::get_int("http_stub_status", 0);
  // An unset status reads as 0 and acts as a network failure; a positive one returns the
  // configured reply.
  if (status <= 0) {
    r.network_error = true;
    r.error = "no network in this run (stub transport, http_stub_status not set)";
    return r;
  }
  r.status = status;
  r.text = settings::get_string("http_stub_reply");
  if (status >= 400) {
    r.http_error = true;
    r.error = "HTTP/1.1 " + std::to_string(status);
  }
  return r;
}

void post_form(std::string url, FormFields fields, Callback callback, OwnerToken owner) {
  // Checked in every mode, so stub and custom transports refuse the same urls as the real one.
  // Done before the lock, as is the settings read, to keep the locked part short.
  UrlCheck target = check_url(url);
  const std::string ca_file = settings::get_string("ca_file");
  State& s = state();
  std::unique_lock lock(s.mutex);
  // A url check_url() allowed had the library loaded; the worker keeps the one it started with.
  if (s.mode == Mode::Curl && s.curl == nullptr && target.refused.empty()) {
    s.curl = curl_api();
    if (s.curl == nullptr) target.refused = "not reachable: the network library cannot be loaded";
  }
  Job job{s.generation,        std::move(target.url), std::move(fields),
          std::move(callback), std::move(owner),      {}};
  // Refused requests count too, since their reply is also delivered by the pump.
  ++s.pending;
  if (!target.refused.empty()) {
    // Nothing goes out; the refusal is the reply, at the next pump.
    lock.unlock();
    // Logged without the lock, with the caller's url cut to 200 characters.
    engine::log("http: not posted (" + target.refused + "): " + url.substr(0, 200));
    job.result.network_error = true;
    job.result.error = std::move(target.refused);
    lock.lock();
    s.done.push_back(std::move(job));
    return;
  }
  s.sent.push_back({job.url, job.fields});
  if (s.mode == Mode::Curl) {
    job.options = s.curl_options;
    // The setting is only a fallback for when the transport's options name no file.
    if (job.options.ca_file.empty()) job.options.ca_file = ca_file;
    // The first real request starts the worker. The multi handle is created before the thread
    // because the worker reads it once, at its start.
    if (!s.worker.joinable()) {
      s.multi = s.curl->multi_init();
      s.worker = std::thread(worker_loop);
    }
    s.worker_jobs.push_back(std::move(job));
    s.wake_worker();
  } else {
    s.main_jobs.push_back(std::move(job));
  }
}

void pump_main_thread() {
  State& s = state();
  std::deque<Job> to_run, to_deliver;
  Transport transport;
  {
    std::lock_guard lock(s.mutex);
    // Taking the whole queue lets transports run unlocked and post again; such new jobs wait for
    // the next pump.
    to_run.swap(s.main_jobs);
    // Chosen at pump time, not at posting time; an empty transport means the stub.
    transport = s.mode == Mode::Custom ? s.custom : Transport{};
  }
  for (Job& job : to_run) {
    if (!owner_alive(job.owner)) {
      std::lock_guard lock(s.mutex);
      if (job.generation == s.generation && s.pending > 0) --s.pending;
      continue;
    }
    job.result = transport ? transport(job.url, job.fields) : stub_post(job.url, job.fields);
    std::lock_guard lock(s.mutex);
    if (job.generation == s.generation) s.done.push_back(std::move(job));
  }
  {
    std::lock_guard lock(s.mutex);
    // The jobs above have already run; holding delays only their delivery.
    if (s.hold) return;
    to_deliver.swap(s.done);
    // The minimum keeps the unsigned count from wrapping below zero.
    s.pending -= std::min(s.pending, to_deliver.size());
  }
  for (Job& job : to_deliver) {
    // The owner is checked just before each call, because an earlier callback in this loop may
    // have ended it. No lock is held, so a callback may post again.
    if (job.callback && owner_alive(job.owner)) job.callback(job.result);
  }
}

std::vector<SentRequest> take_sent_requests() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<SentRequest> out;
  out.swap(s.sent);
  return out;
}

void use_stub_transport() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.mode = Mode::Stub;
  s.custom = nullptr;
}

void use_curl_transport(CurlOptions options) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.mode = Mode::Curl;
  s.custom = nullptr;
  // Affects later posts only, as each job carries its own copy.
  s.curl_options = options;
}

void set_transport(Transport transport) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // An empty function selects the stub instead of a custom mode with nothing to call.
  s.mode = transport ? Mode::Custom : Mode::Stub;
  s.custom = std::move(transport);
}

void hold_replies(bool hold) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.hold = hold;
}

std::size_t pending_requests() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.pending;
}

// False means the time ran out. True covers only the worker: finished replies may still await a
// pump, as may stub or custom jobs.
bool wait_worker_idle(std::chrono::milliseconds timeout) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  return s.idle_cv.wait_for(lock, timeout,
                            [&] { return s.worker_jobs.empty() && s.worker_running == 0; });
}

// The worker, its multi handle and the loaded library survive. A transfer posted in generation 3
// runs on, but finishes against generation 4 and is dropped without a callback.
void reset() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  ++s.generation;  // whatever the worker is doing now is discarded when it finishes
  s.mode = Mode::Stub;
  s.custom = nullptr;
  s.curl_options = {};
  s.main_jobs.clear();
  s.worker_jobs.clear();
  s.done.clear();
  s.sent.clear();
  s.hold = false;
  s.pending = 0;
}

}  // namespace engine::net
