#pragma once
// Internet-reachability checker. Whether an instance exists and what it reports come from the
// setting `reachability`:
//   "verified" (default)      an instance that reports verified access
//   "none" / "unverified"     an instance that reports no verified access
//   "absent"                  no instance at all (instance() returns nullptr)
//   "probe"                   an instance that checks `reachability_host` (scheme://host[:port])
//                             in the background with a HEAD request: a reply below 500 counts
//                             as verified; a server error, a refused connection or no answer
//                             within kProbeTimeout do not. Pending from its creation (the
//                             probe starts then) until the first probe ends, and again from
//                             recheck() until that probe ends; probes again every 5 s while
//                             not verified and every 60 s while verified.
// Pending is "not known yet", never "no access": a caller that needs to decide waits for the
// answer, which comes within kProbeTimeout.
// Queries are cheap and non-blocking; call them from the main thread.
#include <chrono>
#include <memory>
#include <string>

namespace engine::net {

enum class ReachabilityStatus { Pending, Verified, NotVerified };

class Reachability {
 public:
  static constexpr std::chrono::milliseconds kProbeTimeout{2000};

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
