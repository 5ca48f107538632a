/*
 * Hands out transfers by server from one vector of slots that it owns. Acquire prefers the idle
 * slot that last served the same server, then makes a new slot while fewer than limit exist, then
 * takes another server's idle slot and aborts it to drop its connection. Release marks a slot idle
 * and stamps it with a rising counter that orders that preference.
 */
#include "run/transfer_pool.h"

#include "run/ahead_lines.h"

namespace gs {

// The limit is clamped to at least 1, so 0 or -3 both become 1.
TTransferPool::TTransferPool(TTransferMaker& maker, int limit) : maker_(maker), limit_(limit < 1 ? 1 : limit) {}

int TTransferPool::BusyFor(const std::string& url) const {
  const std::string server = ServerOfUrl(url);
  int busy = 0;
  // Idle slots are not counted, even when their server matches.
  for (const TSlot& slot : slots_) busy += slot.busy && slot.server == server ? 1 : 0;
  return busy;
}

TTransferPool::TSlot* TTransferPool::Take(TSlot& slot, const std::string& server) {
  slot.busy = true;
  slot.server = server;
  return &slot;
}

TTransfer* TTransferPool::Acquire(const std::string& url) {
  if (BusyFor(url) >= limit_) return nullptr;
  const std::string server = ServerOfUrl(url);
  // The one that served it last is the likeliest to have its connection
  // still open.
  TSlot* latest = nullptr;
  // A strictly greater stamp wins, so the most recently released slot is chosen.
  for (TSlot& slot : slots_) {
    if (!slot.busy && slot.server == server && (!latest || slot.released > latest->released)) latest = &slot;
  }
  if (latest) return Take(*latest, server)->transfer.get();
  // The limit caps slots over all servers, not only this one.
  if (static_cast<int>(slots_.size()) < limit_) {
    slots_.push_back({maker_.Make(), {}, false});
    return Take(slots_.back(), server)->transfer.get();
  }
  // Any idle slot reached here belongs to another server, since a matching one was taken above.
  for (TSlot& slot : slots_) {
    if (slot.busy) continue;
    // Outside a transfer, an abort drops the connection kept alive.
    slot.transfer->Abort();
    return Take(slot, server)->transfer.get();
  }
  return nullptr;
}

void TTransferPool::Release(TTransfer& transfer) {
  for (TSlot& slot : slots_) {
    if (slot.transfer.get() != &transfer) continue;
    slot.busy = false;
    // A transfer not owned by the pool matches no slot and changes nothing.
    slot.released = ++releases_;
  }
}

void TTransferPool::CloseIdle() {
  for (TSlot& slot : slots_) {
    if (!slot.busy) slot.transfer->Abort();
  }
}

}  // namespace gs
