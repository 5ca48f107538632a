/*
 * Keeps one entry per local file name, each with a job on the worker threads that probes whether
 * the missing local file can be created and creates an empty partial file. Foresee queues that job
 * once per name. TakeProbe, TakePartial and Drop go through Done, which waits for the job first,
 * so a TReady's fields are read only after its job has written them.
 */
#include "app/foreseen_downloads.h"

#include <windows.h>

#include <utility>

#include "win32/system/replacing_file.h"

namespace gs {

TForeseenDownloads::~TForeseenDownloads() {
  // Each job is waited for before its partial file is removed, since the job may still be creating
  // that file.
  for (auto& [local, ready] : ready_) {
    ready->job->Wait();
    Remove(*ready);
  }
}

void TForeseenDownloads::Foresee(const std::wstring& local, const std::wstring& partial) {
  if (ready_.contains(local)) return;
  auto ready = std::make_unique<TReady>();
  ready->partial = partial;
  TReady* target = ready.get();
  // The job writes through target, which stays valid because moving the unique_ptr into the map
  // keeps the TReady at the same address.
  ready->job = workers_.Run([target, local] {
    target->creatable = MissingFileCanBeCreated(local);
    target->created = CreateNewPartialFile(target->partial);
    return DWORD{0};
  });
  ready_.emplace(local, std::move(ready));
}

TForeseenDownloads::TReady* TForeseenDownloads::Done(const std::wstring& local) {
  const auto found = ready_.find(local);
  if (found == ready_.end()) return nullptr;
  // Queued or running: its names are not to be touched meanwhile.
  found->second->job->Wait();
  return found->second.get();
}

bool TForeseenDownloads::TakeProbe(const std::wstring& local) {
  TReady* ready = Done(local);
  // The exchange clears the flag, so a second TakeProbe for the same name gives false.
  return ready && std::exchange(ready->creatable, false);
}

TKernelHandle TForeseenDownloads::TakePartial(const std::wstring& local, const std::wstring& partial) {
  TReady* ready = Done(local);
  if (!ready) return TKernelHandle();
  TKernelHandle created;
  // With a different partial name, created stays in ready, so Remove below deletes the file made
  // ahead.
  if (ready->partial == partial) created = std::move(ready->created);
  Remove(*ready);
  ready_.erase(local);
  return created;
}

void TForeseenDownloads::Drop(const std::wstring& local) {
  if (TReady* ready = Done(local)) {
    Remove(*ready);
    ready_.erase(local);
  }
}

void TForeseenDownloads::Remove(TReady& ready) {
  if (!ready.created.Valid()) return;
  // Empty and made here: nothing is lost with it.
  ready.created.Reset();
  DeleteFileW(ready.partial.c_str());
}

}  // namespace gs
