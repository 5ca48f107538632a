// Owners of Windows' handles: kernel objects (files, events), GDI objects
// (fonts) and windows, each given back with its owner.
#pragma once

#include <windows.h>

#include "core/unique_handle.h"

namespace gs {

struct TKernelHandleTraits {
  using Handle = HANDLE;
  static Handle Empty() { return INVALID_HANDLE_VALUE; }
  // CreateFileW fails with INVALID_HANDLE_VALUE, CreateEventW with nullptr.
  static bool Holds(Handle handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
  static void Release(Handle handle) { CloseHandle(handle); }
};
using TKernelHandle = TUniqueHandle<TKernelHandleTraits>;

template <typename GdiHandle>
struct TGdiObjectTraits : TNullHandleTraits<GdiHandle> {
  static void Release(GdiHandle handle) { DeleteObject(handle); }
};
using TFontHandle = TUniqueHandle<TGdiObjectTraits<HFONT>>;

struct TWindowTraits : TNullHandleTraits<HWND> {
  static void Release(Handle handle) { DestroyWindow(handle); }
};
using TWindowHandle = TUniqueHandle<TWindowTraits>;

}  // namespace gs
