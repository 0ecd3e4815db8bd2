#pragma once
// Owners for GLib and GObject resources, so that nothing is released by hand.
#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

namespace shell::gtk {

// Holds one reference to a GObject. Adopting a floating reference sinks it.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns (a "transfer full" return value).
  static GObjectPtr adopt(T* object) {
    GObjectPtr owner;
    if (object != nullptr && g_object_is_floating(object)) g_object_ref_sink(object);
    owner.object_ = object;
    return owner;
  }
  // Adds a reference of its own to an object it is lent ("transfer none").
  static GObjectPtr share(T* object) {
    GObjectPtr owner;
    owner.object_ = object != nullptr ? static_cast<T*>(g_object_ref(object)) : nullptr;
    return owner;
  }
  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_ != nullptr) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() {
    if (object_ != nullptr) g_object_unref(object_);
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// Owns one reference to a value of a boxed or ref-counted C type, released by `release`
// (e.g. OwnedPtr<GBytes, g_bytes_unref>).
template <auto release>
struct Releaser {
  template <class T>
  void operator()(T* value) const {
    release(value);
  }
};
template <class T, auto release>
using OwnedPtr = std::unique_ptr<T, Releaser<release>>;

struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// An out-parameter for GError** that owns what it receives.
class ErrorSlot {
 public:
  GError** out() { return &error_; }
  ~ErrorSlot() {
    if (error_ != nullptr) g_error_free(error_);
  }
  explicit operator bool() const { return error_ != nullptr; }
  std::string message() const { return error_ != nullptr ? error_->message : ""; }

 private:
  GError* error_ = nullptr;
};

inline std::string take_string(char* text) {
  GCharPtr owner(text);
  return owner ? std::string(owner.get()) : std::string();
}

}  // namespace shell::gtk
