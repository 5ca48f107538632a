// The files of downloads that the fetcher will start soon, made ready on
// threads of their own: whether the local file, missing, could be created,
// and a new empty partial file. Under Wine each of these looks a missing
// name up, which reads the whole work folder, and a first install of
// thousands of small files would pay that twice per file on the window's
// thread. Only what can be undone without loss is done ahead: a partial
// file already there, which may hold kept bytes, is left to the transfer.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "win32/system/disk_flusher.h"
#include "win32/system/handle_owners.h"

namespace gs {

class TForeseenDownloads {
 public:
  TForeseenDownloads() : workers_(nullptr) {}
  // Removes whatever was made ready and not taken.
  ~TForeseenDownloads();
  TForeseenDownloads(const TForeseenDownloads&) = delete;
  TForeseenDownloads& operator=(const TForeseenDownloads&) = delete;

  void Foresee(const std::wstring& local, const std::wstring& partial);
  // True when local was found missing and creatable ahead; false when it
  // was not foreseen or the look ahead could not tell.
  bool TakeProbe(const std::wstring& local);
  // The partial file created ahead for local, when it is that partial file;
  // an empty handle otherwise. Whatever was made ready for local is given
  // up then.
  TKernelHandle TakePartial(const std::wstring& local, const std::wstring& partial);
  // Removes what was made ready for local and not taken.
  void Drop(const std::wstring& local);

 private:
  struct TReady {
    std::wstring partial;
    std::shared_ptr<TDiskJob> job;
    // Set by the job; read once it is done.
    bool creatable = false;
    TKernelHandle created;
  };
  // What was made ready for local, once its job is done; nullptr if none.
  TReady* Done(const std::wstring& local);
  static void Remove(TReady& ready);

  std::map<std::wstring, std::unique_ptr<TReady>> ready_;
  TDiskFlusher workers_;
};

}  // namespace gs
