/*
 * Turns a script error into the two forms in which it leaves the interpreter: a line of text for
 * the host and a value for a `catch` clause. Both depend on the error's kind, which also decides
 * whether a `catch` may receive it at all. The interpreter asks `catchable` first and `caught`
 * only afterwards.
 */
#include "script/error.h"

#include <fmt/format.h>

namespace qm::script {

namespace {

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Syntax: return "Syntax";
    // Thrown and native errors reach a `catch` as their bare value, so `caught` does not use these
    // two names.
    case ErrorKind::Thrown: return "Runtime";
    case ErrorKind::Native: return "Runtime";
    case ErrorKind::VariableNotFound: return "VariableNotFound";
    case ErrorKind::FunctionNotFound: return "FunctionNotFound";
    case ErrorKind::ModuleNotFound: return "ModuleNotFound";
    case ErrorKind::MismatchedType: return "MismatchedType";
    case ErrorKind::Arithmetic: return "Arithmetic";
    case ErrorKind::IndexOutOfBounds: return "IndexOutOfBounds";
    case ErrorKind::PropertyNotFound: return "PropertyNotFound";
    case ErrorKind::AssignmentToConstant: return "AssignmentToConstant";
    case ErrorKind::UnboundThis: return "UnboundThis";
    case ErrorKind::NotIterable: return "NotIterable";
    case ErrorKind::TooManyOperations: return "TooManyOperations";
    case ErrorKind::TooDeepCalls: return "TooDeepCalls";
    case ErrorKind::DataTooLarge: return "DataTooLarge";
    case ErrorKind::Terminated: return "Terminated";
    case ErrorKind::TooManyVariables: return "TooManyVariables";
    case ErrorKind::TooManyFunctions: return "TooManyFunctions";
  }
  return "Runtime";
}

}  // namespace

std::string position_text(Position position) {
  return fmt::format("line {}, position {}", position.line, position.column);
}

std::string ScriptError::text() const {
  std::string out;
  switch (kind) {
    case ErrorKind::Syntax: out = "Syntax error: " + message; break;
    // A bare `throw` carries unit, which would add nothing after the colon.
    case ErrorKind::Thrown: out = value.is_unit() ? "Runtime error" : "Runtime error: " + value.display(); break;
    // The message holds just the quantity, so "Length of string" becomes "Length of string too
    // large".
    case ErrorKind::DataTooLarge: out = message + " too large"; break;
    default: out = message;
  }
  if (position.known()) out += " (" + position_text(position) + ")";
  return out;
}

bool ScriptError::catchable() const {
  // A new kind is catchable unless it is listed here; one that enforces a limit must be added, or
  // a script could carry on past it.
  switch (kind) {
    case ErrorKind::Syntax:
    case ErrorKind::TooManyOperations:
    case ErrorKind::TooDeepCalls:
    case ErrorKind::DataTooLarge:
    case ErrorKind::Terminated:
    case ErrorKind::TooManyVariables:
    case ErrorKind::TooManyFunctions: return false;
    default: return true;
  }
}

Value ScriptError::caught() const {
  // `native_error` stores its text in `value` too, so a script catches a plain string there.
  if (kind == ErrorKind::Thrown || kind == ErrorKind::Native) return value;
  Map map;
  map.emplace("message", Value(message));
  map.emplace("type", Value(std::string(kind_name(kind))));
  // With an unknown position the map has only `message` and `type`.
  if (position.known()) {
    map.emplace("line", Value(static_cast<std::int64_t>(position.line)));
    map.emplace("position", Value(static_cast<std::int64_t>(position.column)));
  }
  return Value(std::move(map));
}

}  // namespace qm::script
