#pragma once
// A reference to something callable, for a parameter that is called during the call only:
// a pointer to the callable and one to a function that calls it. Unlike std::function it
// neither copies the callable nor makes the code to manage copies, which in the stub is
// a sizable part of every place that passes a lambda. Never store one beyond the call.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace stub {

template <typename Signature>
class FunctionRef;

template <typename Result, typename... Args>
class FunctionRef<Result(Args...)> {
 public:
  // No callable: for an optional parameter; test with operator bool before calling.
  FunctionRef(std::nullptr_t) : call_(nullptr) { target_.object = nullptr; }  // NOLINT(google-explicit-constructor)

  template <typename Callable, typename = std::enable_if_t<!std::is_same<std::decay_t<Callable>, FunctionRef>::value &&
                                                           !std::is_function<std::remove_reference_t<Callable>>::value>>
  FunctionRef(Callable&& callable)  // NOLINT(google-explicit-constructor): stands in for a callable
      : call_([](Target target, Args... args) -> Result {
          return (*static_cast<std::remove_reference_t<Callable>*>(target.object))(std::forward<Args>(args)...);
        }) {
    target_.object = const_cast<void*>(static_cast<const void*>(&callable));
  }

  FunctionRef(Result (*function)(Args...))  // NOLINT(google-explicit-constructor): as above
      : call_([](Target target, Args... args) -> Result { return target.function(std::forward<Args>(args)...); }) {
    target_.function = function;
  }

  Result operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }
  explicit operator bool() const { return call_ != nullptr; }

 private:
  union Target {
    void* object;
    Result (*function)(Args...);
  };
  Target target_;
  Result (*call_)(Target, Args...);
};

}  // namespace stub
