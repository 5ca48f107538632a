// The owner of one handle of the system (a file, a socket, a font, a
// window): the handle is given back when its owner goes or is reset, so no
// early return needs cleanup by hand. Traits name the handle type, its empty
// value, whether a value holds a handle, and how a handle is given back:
//
//   struct Traits {
//     using Handle = ...;
//     static Handle Empty();
//     static bool Holds(Handle handle);
//     static void Release(Handle handle);
//   };
//
// Handles that are pointers, empty when null, take the first three from
// TNullHandleTraits<Pointer> and add Release alone.
#pragma once

#include <utility>

namespace gs {

template <typename Pointer>
struct TNullHandleTraits {
  using Handle = Pointer;
  static Handle Empty() { return nullptr; }
  static bool Holds(Handle handle) { return handle != nullptr; }
};

template <typename Traits>
class TUniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  TUniqueHandle() = default;
  explicit TUniqueHandle(Handle handle) : handle_(handle) {}
  ~TUniqueHandle() { Reset(); }
  TUniqueHandle(TUniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Traits::Empty())) {}
  TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, Traits::Empty()));
    return *this;
  }

  Handle Get() const { return handle_; }
  bool Valid() const { return Traits::Holds(handle_); }
  // Gives back the handle held, if any, and takes handle.
  void Reset(Handle handle = Traits::Empty()) {
    if (Valid()) Traits::Release(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Traits::Empty();
};

}  // namespace gs
