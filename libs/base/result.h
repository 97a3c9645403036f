#pragma once

#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace qm {

/// A value, or the reason why there is none.
template <class T, class E = std::string>
using Result = std::expected<T, E>;

/// The failure to return from a function that gives a `Result`.
template <class E>
[[nodiscard]] constexpr auto fail(E&& error) {
  return std::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

/// The value of `optional`, or `error` when it is empty.
template <class T, class E>
[[nodiscard]] constexpr Result<T, std::decay_t<E>> ok_or(std::optional<T> optional, E&& error) {
  if (!optional) return fail(std::forward<E>(error));
  return *std::move(optional);
}

/// `result` with its error, if any, passed through `convert`.
template <class T, class E, class F>
[[nodiscard]] constexpr Result<T, std::decay_t<std::invoke_result_t<F, E>>> map_error(Result<T, E> result,
                                                                                      F&& convert) {
  if (!result) return fail(std::forward<F>(convert)(std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return *std::move(result);
  }
}

}  // namespace qm

/// Yields the value of a `Result`, or returns its error from the enclosing function, converted implicitly to that
/// function's error type. A lambda that uses it must name its return type.
#define QM_TRY(...)                                                                   \
  ({                                                                                  \
    auto qm_tried = (__VA_ARGS__);                                                    \
    if (!qm_tried.has_value()) return ::std::unexpected(std::move(qm_tried).error()); \
    *std::move(qm_tried);                                                             \
  })
