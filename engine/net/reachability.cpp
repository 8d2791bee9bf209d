/*
 * Reports whether the network can be reached, from either a fixed status or one that a background
 * thread keeps current. The first instance() call reads the mode and builds the checker; in probe
 * mode that starts a thread which alternates a HEAD request with a timed wait. Its answer goes
 * through an atomic, so status() takes no lock. Dropping the checker stops and joins the thread.
 */
#include "engine/net/reachability.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/log/log.h"
#include "engine/net/curl_api.h"
#include "engine/settings/settings.h"

namespace engine::net {
namespace {

std::atomic<bool> g_exiting{false};

struct ExitFlag {
  ~ExitFlag() { g_exiting = true; }
};

// A non-zero return makes libcurl abort the transfer, so stopping need not wait for the probe's
// time-out.
int on_probe_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return (g_exiting.load() || (cancel != nullptr && cancel->load())) ? 1 : 0;
}

// Returning any count other than size * n would make libcurl fail the transfer.
std::size_t discard(char*, std::size_t size, std::size_t n, void*) { return size * n; }

bool probe(const std::string& url, std::chrono::milliseconds timeout, const std::atomic<bool>* cancel) {
  const CurlApi* curl = curl_api();
  if (curl == nullptr) return false;  // without the network library nothing is reachable
  CURL* h = curl->easy_init();
  if (h == nullptr) return false;
  curl->easy_setopt(h, CURLOPT_URL, url.c_str());
  curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
  curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
  curl->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_probe_progress);
  curl->easy_setopt(h, CURLOPT_XFERINFODATA, cancel);
  const CURLcode rc = curl->easy_perform(h);
  long status = 0;
  if (rc == CURLE_OK) curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl->easy_cleanup(h);
  // A server error means the service behind the host is not usable.
  return rc == CURLE_OK && status > 0 && status < 500;
}

}  // namespace

bool probe_host(const std::string& url, std::chrono::milliseconds timeout) {
  return probe(url, timeout, nullptr);
}

struct Reachability::Prober {
  std::string url;
  std::mutex mutex;
  std::condition_variable wake;
  bool again = false;
  std::atomic<bool> stop{false};
  std::atomic<ReachabilityStatus> status{ReachabilityStatus::Pending};
  std::thread thread;

  explicit Prober(std::string u) : url(std::move(u)) {
    // Started in the body, once every member that run() uses has been initialised.
    thread = std::thread([this] { run(); });
  }
  ~Prober() {
    {
      // Without the mutex, stop could be set between the worker's predicate check and its sleep;
      // the notification would be lost and join() could wait up to 60 s.
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    thread.join();
  }
  void run() {
    using namespace std::chrono_literals;
    while (!stop.load()) {
      const bool ok = !url.empty() && probe(url, kProbeTimeout, &stop);
      // A cancelled probe also returns false, which must not be published as NotVerified.
      if (stop.load()) return;
      status = ok ? ReachabilityStatus::Verified : ReachabilityStatus::NotVerified;
      std::unique_lock lock(mutex);
      // A recheck() made while the probe ran has already set again, so this wait ends at once and
      // another probe follows.
      wake.wait_for(lock, ok ? 60s : 5s, [&] { return stop.load() || again; });
      again = false;
    }
  }
};

Reachability::Reachability(std::string mode, ReachabilityStatus status)
    : mode_(std::move(mode)), fixed_status_(status) {
  if (mode_ == "probe")
    prober_ = std::make_unique<Prober>(settings::get_string("reachability_host"));
}

Reachability::~Reachability() = default;

namespace {
std::mutex g_instance_mutex;
std::unique_ptr<Reachability>& instance_slot() {
  static ExitFlag exit_flag;  // destroyed after the slot: aborts a probe the slot waits for
  static std::unique_ptr<Reachability> slot;
  return slot;
}
// Tells "not read yet" from absent mode, where the slot stays null and later calls return that
// null without reading the settings again.
bool g_resolved = false;
}  // namespace

Reachability* Reachability::instance() {
  std::lock_guard lock(g_instance_mutex);
  auto& slot = instance_slot();
  if (!g_resolved) {
    g_resolved = true;
    std::string mode = settings::get_string("reachability", "verified");
    ReachabilityStatus st = ReachabilityStatus::Verified;
    if (mode == "absent") return nullptr;
    if (mode == "none" || mode == "unverified") st = ReachabilityStatus::NotVerified;
    else if (mode != "verified" && mode != "probe") {
      log("reachability: unknown mode \"" + mode + "\"; using \"verified\"");
      mode = "verified";
    }
    slot.reset(new Reachability(mode, st));
  }
  return slot.get();
}

void Reachability::reset() {
  // Declared outside the locked block so that the old checker, whose destructor may join a thread,
  // dies after the mutex is released. Pointers from earlier instance() calls are invalid
  // afterwards.
  std::unique_ptr<Reachability> old;
  {
    std::lock_guard lock(g_instance_mutex);
    old = std::move(instance_slot());
    g_resolved = false;
  }
}

ReachabilityStatus Reachability::status() const {
  return prober_ ? prober_->status.load() : fixed_status_;
}

void Reachability::set_status(ReachabilityStatus status) {
  if (!prober_) fixed_status_ = status;
}

void Reachability::recheck() {
  if (!prober_) return;
  {
    std::lock_guard lock(prober_->mutex);
    prober_->again = true;
    // The answer in force is out of date until the new probe ends.
    prober_->status = ReachabilityStatus::Pending;
  }
  prober_->wake.notify_all();
}

}  // namespace engine::net
