#pragma once

#include <stdexcept>

namespace qm {

/// A broken invariant: a bug of ours. The engine's guard catches it and puts the model back.
class InternalFault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// Throws the `InternalFault` that names `what` and the place of the call.
[[noreturn]] void throw_internal_fault(const char* what, const char* file = __builtin_FILE(),
                                       int line = __builtin_LINE());

}  // namespace qm

/// States an invariant. It is checked in every build.
#define QM_CHECK(...) ((__VA_ARGS__) ? void() : ::qm::throw_internal_fault("check failed: " #__VA_ARGS__))

/// Marks a place that no input can reach, such as the end of a switch over all cases.
#define QM_UNREACHABLE() ::qm::throw_internal_fault("unreachable code was reached")
