#pragma once
// Owner tokens: a receiver hands out a weak_ptr<void> that expires when it is destroyed;
// callbacks registered with it are dropped once it has expired, so nothing calls into a
// destroyed object. An empty (never assigned) token means "no owner": the caller vouches
// for the receiver's lifetime and the callback is always delivered.
#include <memory>

namespace engine {

using OwnerToken = std::weak_ptr<void>;

inline bool is_empty_token(const OwnerToken& t) {
  const OwnerToken none;
  return !t.owner_before(none) && !none.owner_before(t);
}

// True when a callback registered with this token may still run.
inline bool owner_alive(const OwnerToken& t) { return is_empty_token(t) || !t.expired(); }

}  // namespace engine
