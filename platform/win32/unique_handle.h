#pragma once
// One owner for every kind of system handle: kernel handles, registry keys,
// icons, GDI objects, modules, sockets, pending resource updates. Each kind
// says what "none" is and how it is given back; the owner gives it back
// once, when it goes or is reset.
#include <windows.h>

#include <utility>

namespace vantrel::win32 {

template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() = default;
  explicit UniqueResource(Type value) : value_(Traits::IsValid(value) ? value : Traits::None()) {}
  ~UniqueResource() { Reset(); }
  UniqueResource(UniqueResource&& other) noexcept : value_(other.Release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  Type Get() const { return value_; }
  explicit operator bool() const { return Traits::IsValid(value_); }
  // Gives up ownership, e.g. for handles meant to live until the process ends.
  Type Release() { return std::exchange(value_, Traits::None()); }
  void Reset(Type value = Traits::None()) {
    if (Traits::IsValid(value_)) Traits::Close(value_);
    value_ = Traits::IsValid(value) ? value : Traits::None();
  }
  // For out-parameters: gives back the current one first.
  Type* Put() {
    Reset();
    return &value_;
  }

 private:
  Type value_ = Traits::None();
};

// A kind whose "none" is the zero value, given back by `close`.
template <typename T, auto close>
struct ZeroIsNone {
  using Type = T;
  static T None() { return T{}; }
  static bool IsValid(T value) { return value != T{}; }
  static void Close(T value) { close(value); }
};

// Kernel handles: null and INVALID_HANDLE_VALUE both mean none.
struct KernelHandle {
  using Type = HANDLE;
  static HANDLE None() { return nullptr; }
  static bool IsValid(HANDLE value) { return value && value != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE value) { CloseHandle(value); }
};

using UniqueHandle = UniqueResource<KernelHandle>;
using UniqueKey = UniqueResource<ZeroIsNone<HKEY, &RegCloseKey>>;
using UniqueIcon = UniqueResource<ZeroIsNone<HICON, &DestroyIcon>>;
using UniqueModule = UniqueResource<ZeroIsNone<HMODULE, &FreeLibrary>>;
template <typename T>
using UniqueGdiObject = UniqueResource<ZeroIsNone<T, &DeleteObject>>;

}  // namespace vantrel::win32
