/*
 * Turns the callback of post_form() into a shared flag that a routine can wait on.
 */
#include "engine/net/pending.h"

namespace engine::net {

std::shared_ptr<PendingReply> post_form_pending(std::string url, FormFields fields, OwnerToken owner) {
  auto reply = std::make_shared<PendingReply>();
  // The captured pointer keeps the reply alive even if the caller lets go of it first.
  Callback on_reply = [reply](const HttpResult& r) {
    reply->result = r;
    reply->done = true;
  };
  post_form(std::move(url), std::move(fields), std::move(on_reply), std::move(owner));
  return reply;
}

WaitAwaitable wait_reply(std::shared_ptr<PendingReply> reply) {
  return wait_until([reply] { return reply->done; });
}

}  // namespace engine::net
