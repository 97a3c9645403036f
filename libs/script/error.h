#pragma once

#include <cstdint>
#include <string>

#include "script/value.h"

namespace qm::script {

/// A place in a script: line and column, both from 1. Line 0 means unknown.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool known() const { return line != 0; }
  bool operator==(const Position&) const = default;
};

enum class ErrorKind : std::uint8_t {
  Syntax,
  Thrown,  // a `throw` of the script; `value` holds what was thrown
  Native,  // a failure reported by a function of the host; `value` holds its text
  VariableNotFound,
  FunctionNotFound,
  ModuleNotFound,
  MismatchedType,
  Arithmetic,
  IndexOutOfBounds,
  PropertyNotFound,
  AssignmentToConstant,
  UnboundThis,
  NotIterable,
  TooManyOperations,
  TooDeepCalls,
  DataTooLarge,  // `message` names the quantity: "Length of string", "Size of array/BLOB", "Size of object map"
  Terminated,
  TooManyVariables,
  TooManyFunctions,
};

/// Why a script stopped.
struct ScriptError {
  ErrorKind kind = ErrorKind::Syntax;
  std::string message;  // without the position; empty for a `throw`, whose text is shown from `value`
  Position position;
  Value value;

  /// The message, then " (line N, position M)" when the position is known. A syntax error begins "Syntax error: ".
  std::string text() const;
  /// Limits and termination end a run whatever `try` it is in.
  bool catchable() const;
  /// What a `catch` receives: the thrown value, a host function's text, or a map of the message, type, line and
  /// position.
  Value caught() const;
};

std::string position_text(Position position);

}  // namespace qm::script
