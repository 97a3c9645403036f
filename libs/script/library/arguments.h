#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "script/engine.h"

/// Shorthands for the functions of the standard library.
namespace qm::script::library {

using P = ParamType;
using Out = Result<Value, ScriptError>;

inline const Value& arg(Args a, std::size_t i) { return a[i]->flat(); }
inline std::int64_t int_arg(Args a, std::size_t i) { return a[i]->flat().as_int(); }
inline double float_arg(Args a, std::size_t i) { return a[i]->flat().as_float(); }
inline const std::string& string_arg(Args a, std::size_t i) { return a[i]->flat().as_string(); }

/// A start and length over `size` items, as the library reads them: a negative start counts from the end, and both
/// are clamped to the items there are.
struct Span {
  std::size_t start, length;
};
Span clamp_span(std::int64_t start, std::int64_t length, std::size_t size);
/// The items of a range, clamped to the items there are; a start below zero is the first item.
Span range_span(const Value& range, std::size_t size);

/// Calls `function` with `item`, and with `index` too when it takes two parameters; one that takes none has `this`
/// bound to (a copy of) `item`.
Out call_with_index(CallContext& context, const Value& function, const Value& item, std::int64_t index);
/// A function value from a function value or a function's name.
Result<Value, ScriptError> function_arg(const Value& value);

void register_core(Engine& engine);
void register_math(Engine& engine);
void register_strings(Engine& engine);
void register_arrays(Engine& engine);
void register_maps(Engine& engine);
void register_blobs(Engine& engine);

}  // namespace qm::script::library

#define NATIVE                                             \
  []([[maybe_unused]] ::qm::script::CallContext & context, \
     [[maybe_unused]] ::qm::script::Args a) -> ::qm::script::library::Out
