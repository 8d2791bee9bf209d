#pragma once
// Internet-reachability checker. Whether an instance exists and what it reports come from the
// setting `reachability`:
//   "verified" (default)      an instance that reports verified access
//   "none" / "unverified"     an instance that reports no verified access
//   "absent"                  no instance at all (instance() returns nullptr)
//   "probe"                   an instance that checks `reachability_host` (scheme://host[:port])
//                             in the background with a HEAD request: any reply counts as
//                             verified; Pending until the first probe ends; probes again
//                             every 5 s while not verified, every 60 s while verified, and at
//                             once after recheck().
// Queries are cheap and non-blocking; call them from the main thread.
#include <chrono>
#include <memory>
#include <string>

namespace engine::net {

enum class ReachabilityStatus { Pending, Verified, NotVerified };

class Reachability {
 public:
  // The checker, created from the settings on first use; nullptr in "absent" mode.
  static Reachability* instance();
  // Drops the checker; the next instance() reads the settings again.
  static void reset();

  ReachabilityStatus status() const;
  bool verified() const { return status() == ReachabilityStatus::Verified; }

  // Fixed modes: changes the reported status (scripted runs). Probe mode: ignored.
  void set_status(ReachabilityStatus status);
  // Probe mode: probe again now (in the background). Fixed modes: nothing.
  void recheck();

  const std::string& mode() const { return mode_; }

  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

 private:
  struct Prober;
  Reachability(std::string mode, ReachabilityStatus status);
  std::string mode_;
  std::unique_ptr<Prober> prober_;  // probe mode only
  ReachabilityStatus fixed_status_;
};

// One blocking probe (used by the probe mode; exposed for tests): true when `url` answers.
bool probe_host(const std::string& url, std::chrono::milliseconds timeout);

}  // namespace engine::net
