#include "app/work_folder_lock.h"

#include <iterator>
#include <string_view>

#include "startup/work_folder_lock_name.h"
#include "win32/system/long_paths.h"
#include "win32/ui/window_classes.h"

namespace gs {

// Written by the holder, read by any second start; each field on its own is
// written and read whole. A reader trusts the window only when the process
// id matches the window's process: the handle may be of a window that is gone.
struct TWorkFolderLock::TWindowRecord {
  volatile LONG64 window;
  volatile LONG process_id;
};

namespace {

// How long a second start waits for the running program's window to show,
// and how often it looks. The window shows within a moment of the first
// start; a program that holds the lock and shows nothing for this long is
// not waited for.
constexpr ULONGLONG kRunningWindowWaitMs = 10000;
constexpr DWORD kLookIntervalMs = 50;

bool IsMainFormWindow(HWND window) {
  wchar_t name[64] = {};
  return GetClassNameW(window, name, static_cast<int>(std::size(name))) > 0 &&
         std::wstring_view(name) == kFormWindowClass;
}

}  // namespace

TWorkFolderLock::TWorkFolderLock(const std::wstring& work_dir) {
  const TWorkFolderLockNames names = WorkFolderLockNames(StoredPath(work_dir));
  lock_.Reset(CreateMutexW(nullptr, FALSE, names.lock.c_str()));
  record_mapping_.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           sizeof(TWindowRecord), names.window_record.c_str()));
  if (record_mapping_.Valid()) {
    record_ = static_cast<TWindowRecord*>(
        MapViewOfFile(record_mapping_.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(TWindowRecord)));
  }
}

TWorkFolderLock::~TWorkFolderLock() {
  if (record_) UnmapViewOfFile(record_);
}

bool TWorkFolderLock::Take() {
  if (!lock_.Valid()) return true;
  const ULONGLONG deadline = GetTickCount64() + kRunningWindowWaitMs;
  DWORD wait_ms = 0;
  for (;;) {
    switch (WaitForSingleObject(lock_.Get(), wait_ms)) {
      case WAIT_OBJECT_0:
      case WAIT_ABANDONED:  // the holder ended without letting go
        ClearRecord();
        return true;
      case WAIT_TIMEOUT:
        break;
      default:
        return true;  // no lock to be had
    }
    running_window_ = RecordedWindow();
    if (running_window_ || GetTickCount64() >= deadline) return false;
    wait_ms = kLookIntervalMs;
  }
}

void TWorkFolderLock::RecordMainWindow(HWND window) {
  if (!record_) return;
  InterlockedExchange(&record_->process_id, static_cast<LONG>(GetCurrentProcessId()));
  InterlockedExchange64(&record_->window, static_cast<LONG64>(reinterpret_cast<UINT_PTR>(window)));
}

void TWorkFolderLock::ClearRecord() {
  if (!record_) return;
  InterlockedExchange64(&record_->window, 0);
  InterlockedExchange(&record_->process_id, 0);
}

HWND TWorkFolderLock::RecordedWindow() const {
  if (!record_) return nullptr;
  const LONG64 window_value = InterlockedCompareExchange64(&record_->window, 0, 0);
  const auto window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(window_value));
  const auto process_id = static_cast<DWORD>(InterlockedCompareExchange(&record_->process_id, 0, 0));
  DWORD window_process_id = 0;
  if (!window || !GetWindowThreadProcessId(window, &window_process_id)) return nullptr;
  if (window_process_id != process_id || !IsMainFormWindow(window) || !IsWindowVisible(window)) return nullptr;
  return window;
}

}  // namespace gs
