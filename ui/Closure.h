// A closure: a code pointer together with the object it is called on, the form in
// which library objects store event handlers (timer ticks, clicks, device events).
// "Assigned" means the code pointer is not null; calling an unassigned closure does
// nothing and gives a default value.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

template <typename Signature>
class Closure;

template <typename R, typename... A>
class Closure<R(A...)> {
 public:
  Closure() = default;
  Closure(std::nullptr_t) {}

  // Binds a method of an object: Closure<void(int)>(this, &Foo::OnTick).
  template <class T>
  Closure(T* object, R (T::*method)(A...)) : object_(object), thunk_(&CallMethod<T>) {
    static_assert(sizeof(method) <= sizeof(method_), "method pointer too large");
    std::memcpy(method_, &method, sizeof(method));
  }

  // Binds a plain function that receives the object as its first argument.
  Closure(void* object, R (*function)(void*, A...)) : object_(object), thunk_(&CallFunction) {
    std::memcpy(method_, &function, sizeof(function));
  }

  bool Assigned() const { return thunk_ != nullptr; }
  explicit operator bool() const { return Assigned(); }
  void* Object() const { return object_; }

  R operator()(A... args) const {
    if (!thunk_) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R();
      }
    }
    return thunk_(*this, std::forward<A>(args)...);
  }

  // Two closures are equal when they call the same code on the same object.
  bool operator==(const Closure& other) const {
    return object_ == other.object_ && thunk_ == other.thunk_ &&
           std::memcmp(method_, other.method_, sizeof(method_)) == 0;
  }
  bool operator!=(const Closure& other) const { return !(*this == other); }

 private:
  using Thunk = R (*)(const Closure&, A...);
  struct Probe {
    void Method();
  };

  template <class T>
  static R CallMethod(const Closure& self, A... args) {
    R (T::*method)(A...);
    std::memcpy(&method, self.method_, sizeof(method));
    return (static_cast<T*>(self.object_)->*method)(std::forward<A>(args)...);
  }
  static R CallFunction(const Closure& self, A... args) {
    R (*function)(void*, A...);
    std::memcpy(&function, self.method_, sizeof(function));
    return function(self.object_, std::forward<A>(args)...);
  }

  alignas(void*) unsigned char method_[sizeof(void (Probe::*)())] = {};
  void* object_ = nullptr;
  Thunk thunk_ = nullptr;
};

// Events of the class-library layer that carry only their sender.
class TObject;
using TNotifyEvent = Closure<void(TObject*)>;
