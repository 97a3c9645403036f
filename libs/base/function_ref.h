#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace qm {

template <class Signature>
class FunctionRef;

/// A callable that is borrowed for the length of a call: a visitor parameter that keeps its function out of the header.
template <class R, class... Params>
class FunctionRef<R(Params...)> {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Params...>)
      FunctionRef(F&& callable)
      : callable_((void*)std::addressof(callable)), call_([](void* erased, Params... params) -> R {
          return static_cast<R>((*(std::remove_reference_t<F>*)erased)(std::forward<Params>(params)...));
        }) {}

  R operator()(Params... params) const { return call_(callable_, std::forward<Params>(params)...); }

 private:
  void* callable_;
  R (*call_)(void*, Params...);
};

}  // namespace qm
