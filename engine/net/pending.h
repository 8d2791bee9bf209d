#pragma once
// A form POST that a timed routine waits for:
//
//   auto reply = engine::net::post_form_pending(url, fields, owner);
//   auto arrived = engine::net::wait_reply(reply);
//   co_await arrived;
//   if (reply->result.network_error) ...
//
// The closures live in these plain functions, not in the routine's own expressions, so no
// lambda temporary ever sits inside a co_await (some compilers destroy those twice).
#include <memory>
#include <string>

#include "engine/net/http.h"
#include "engine/routine/routine.h"

namespace engine::net {

struct PendingReply {
  HttpResult result;
  bool done = false;
};

std::shared_ptr<PendingReply> post_form_pending(std::string url, FormFields fields, OwnerToken owner = {});
WaitAwaitable wait_reply(std::shared_ptr<PendingReply> reply);

}  // namespace engine::net
