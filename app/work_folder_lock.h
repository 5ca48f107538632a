// One program per work folder. The program that runs in a folder holds a
// mutex of the session named after the folder for its whole life, and keeps
// its main window in a small shared record beside it; a second start in the
// same folder finds that window there and ends, having written nothing.
#pragma once

#include <windows.h>

#include <string>

#include "win32/system/handle_owners.h"

namespace gs {

class TWorkFolderLock {
 public:
  // Opens the folder's lock and window record; takes nothing yet.
  explicit TWorkFolderLock(const std::wstring& work_dir);
  ~TWorkFolderLock();
  TWorkFolderLock(const TWorkFolderLock&) = delete;
  TWorkFolderLock& operator=(const TWorkFolderLock&) = delete;

  // True when this program may run: it now holds the lock, or the system
  // gave no lock at all (the program then runs as if it were alone). False
  // when another program holds it; RunningWindow() then tells its window.
  // Two starts at the same moment: one takes the lock, the other waits
  // until the first one's window shows. Should the holder end meanwhile,
  // the lock comes free and is taken.
  bool Take();

  // After Take() gave false: the shown main window of the program that holds
  // the lock; nullptr when none showed in time.
  HWND RunningWindow() const { return running_window_; }

  // For the holder: the main window, once created; a second start waits for
  // it to show.
  void RecordMainWindow(HWND window);

 private:
  struct TWindowRecord;

  // The window in the record, once it belongs to the process the record
  // names and shows; nullptr before.
  HWND RecordedWindow() const;
  void ClearRecord();

  TKernelHandle lock_;
  TKernelHandle record_mapping_;
  TWindowRecord* record_ = nullptr;
  HWND running_window_ = nullptr;
};

}  // namespace gs
