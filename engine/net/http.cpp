#include "engine/net/http.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "engine/log/log.h"
#include "engine/settings/settings.h"

namespace engine::net {
namespace {

enum class Mode { Stub, Custom, Curl };

// Set when the program ends; running transfers abort at their next progress report.
std::atomic<bool> g_stop{false};

struct Job {
  unsigned generation = 0;
  std::string url;
  FormFields fields;
  Callback callback;
  OwnerToken owner;
  HttpResult result;
};

struct State {
  std::mutex mutex;
  std::condition_variable wake;       // worker: a job or stop
  std::condition_variable idle_cv;    // waiters of wait_worker_idle
  Mode mode = Mode::Stub;
  Transport custom;
  CurlOptions curl_options;
  std::deque<Job> main_jobs;    // for the stub / custom transport, run in pump
  std::deque<Job> worker_jobs;  // for curl
  std::deque<Job> done;         // finished, waiting for delivery
  std::vector<SentRequest> sent;
  bool worker_busy = false;
  bool hold = false;
  unsigned generation = 0;
  std::size_t pending = 0;
  std::thread worker;

  ~State() {
    {
      std::lock_guard lock(mutex);
      g_stop = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }
};

State& state() {
  static State s;
  return s;
}

void curl_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
  std::string text;
  std::size_t cap = 0;
  bool too_large = false;
};

std::size_t on_write(char* data, std::size_t size, std::size_t n, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t bytes = size * n;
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

void worker_loop() {
  State& s = state();
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.wake.wait(lock, [&] { return g_stop.load() || !s.worker_jobs.empty(); });
    if (g_stop.load()) return;
    Job job = std::move(s.worker_jobs.front());
    s.worker_jobs.pop_front();
    s.worker_busy = true;
    const CurlOptions options = s.curl_options;
    lock.unlock();
    const bool wanted = owner_alive(job.owner);
    if (wanted) job.result = curl_post(job.url, job.fields, options);
    lock.lock();
    s.worker_busy = false;
    if (job.generation == s.generation) {
      if (wanted) s.done.push_back(std::move(job));
      else if (s.pending > 0) --s.pending;
    }
    if (s.worker_jobs.empty()) s.idle_cv.notify_all();
  }
}

}  // namespace

std::string encode_form(const FormFields& fields) {
  CURL* h = curl_easy_init();
  std::string out;
  auto escape = [&](const std::string& v) {
    if (v.empty()) return;
    char* e = curl_easy_escape(h, v.data(), static_cast<int>(v.size()));
    if (e != nullptr) {
      out += e;
      curl_free(e);
    }
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += '&';
    escape(fields[i].first);
    out += '=';
    escape(fields[i].second);
  }
  if (h != nullptr) curl_easy_cleanup(h);
  return out;
}

HttpResult curl_post(const std::string& url, const FormFields& fields, const CurlOptions& options) {
  curl_init_once();
  HttpResult r;
  CURL* h = curl_easy_init();
  if (h == nullptr) {
    r.network_error = true;
    r.error = "cannot create an HTTP request";
    return r;
  }
  const std::string body = encode_form(fields);
  Body reply;
  reply.cap = options.max_reply_bytes;
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");  // no 100-continue round trip

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);

  const CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    r.network_error = true;
    if (reply.too_large) r.error = "reply larger than " + std::to_string(options.max_reply_bytes) + " bytes";
    else r.error = errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
  } else {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    r.text = std::move(reply.text);
    if (status >= 400) {
      r.http_error = true;
      r.error = "HTTP/1.1 " + std::to_string(status);
    }
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  return r;
}

HttpResult stub_post(const std::string&, const FormFields&) {
  HttpResult r;
  const int status = settings::get_int("http_stub_status", 0);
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
  State& s = state();
  std::unique_lock lock(s.mutex);
  s.sent.push_back({url, fields});
  Job job{s.generation, std::move(url), std::move(fields), std::move(callback), std::move(owner), {}};
  ++s.pending;
  if (s.mode == Mode::Curl) {
    if (!s.worker.joinable()) {
      curl_init_once();
      s.worker = std::thread(worker_loop);
    }
    s.worker_jobs.push_back(std::move(job));
    lock.unlock();
    s.wake.notify_one();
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
    to_run.swap(s.main_jobs);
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
    if (s.hold) return;
    to_deliver.swap(s.done);
    s.pending -= std::min(s.pending, to_deliver.size());
  }
  for (Job& job : to_deliver) {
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
  s.curl_options = options;
}

void set_transport(Transport transport) {
  State& s = state();
  std::lock_guard lock(s.mutex);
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

bool wait_worker_idle(std::chrono::milliseconds timeout) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  return s.idle_cv.wait_for(lock, timeout, [&] { return s.worker_jobs.empty() && !s.worker_busy; });
}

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
