#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/error.h"
#include "script/value.h"

/// The compiled form of a script: a tree of nodes, and the functions it defines.
namespace qm::script {

/// Identifiers are interned once, process-wide, so that names compare as numbers.
using Name = std::uint32_t;
Name intern(std::string_view text);
const std::string& name_text(Name name);

enum class NodeKind : std::uint8_t {
  Literal,
  Interpolated,  // children: the pieces, each turned into text and joined
  Variable,
  GlobalConstant,
  This,
  ArrayLiteral,
  MapLiteral,  // keys in `keys`, values in children
  Unary,
  Binary,
  And,
  Or,
  Coalesce,
  Index,       // children: object, index; `optional` for ?[
  Property,    // children: object; `name`; `optional` for ?.
  Call,        // `name`, children: arguments; `capture` for name!(...)
  MethodCall,  // children: object, then arguments
  Closure,
  Block,
  If,      // children: condition, then, else (optional)
  Switch,  // children: subject; cases in `cases`
  While,   // children: condition, body; `until` negates the condition
  DoWhile,
  Loop,
  For,     // `name` (and `counter`), children: iterable, body
  Let,     // `name`, children: value (optional); `constant`
  Assign,  // children: target, value; `op` for compound assignment
  Return,
  Throw,
  Break,
  Continue,
  TryCatch,  // children: body, catch body; `name` the error variable (0 for none)
  Import,
  Nothing,  // an empty statement
};

enum class Op : std::uint8_t {
  None,
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulo,
  Power,
  ShiftLeft,
  ShiftRight,
  BitAnd,
  BitOr,
  BitXor,
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Range,
  RangeInclusive,
  In,
  NotIn,
  Negate,
  Not,
  Plus,
};

std::string_view op_text(Op op);

struct FnDef;
struct Module;
struct Native;

struct SwitchCase {
  std::vector<struct Node*> values;  // empty for the default case; owned by `Node::children` of the switch
  struct Node* condition = nullptr;
  struct Node* body = nullptr;
};

struct Node {
  NodeKind kind;
  Op op = Op::None;
  bool optional = false;
  bool capture = false;
  bool constant = false;  // a constant `let`; for a block, that it declares variables
  bool until = false;
  bool top_level = false;  // a `let` or `const` of the script's top level, outside any block
  Position position;
  Name name = 0;
  Name counter = 0;
  Value literal;
  std::vector<std::unique_ptr<Node>> children;
  std::vector<std::string> keys;
  std::vector<SwitchCase> cases;
  std::vector<Name> captures;       // a closure's outer variables
  std::shared_ptr<FnDef> function;  // a closure's definition
  // What a call resolved to last time, for the same argument types.
  mutable const FnDef* cached_script = nullptr;
  mutable const Native* cached_native = nullptr;
  mutable std::uint64_t cached_types = ~0ull;

  Node(NodeKind k, Position p) : kind(k), position(p) {}
  Node* child(std::size_t i) const { return children[i].get(); }
};

struct FnDef {
  Name name = 0;
  std::vector<Name> params;
  std::optional<std::string> this_type;  // `fn int.calc()` binds `this` to an int only
  bool is_private = false;
  std::unique_ptr<Node> body;
  Position position;
  const Module* module = nullptr;
  std::vector<Name> captures;  // a closure's captured variables, bound before its parameters
};

/// A compiled script: its top-level statements and its functions by name and number of parameters.
struct Module {
  std::vector<std::unique_ptr<Node>> statements;
  std::vector<std::shared_ptr<FnDef>> functions;
  std::unordered_map<std::uint64_t, std::vector<const FnDef*>> by_name;
  static std::uint64_t key(Name name, std::size_t arity) { return (std::uint64_t{name} << 8) | (arity & 0xFF); }
  const FnDef* find(Name name, std::size_t arity, std::string_view this_type = {}) const;
  bool defines(Name name) const;
};

using Ast = std::shared_ptr<const Module>;

}  // namespace qm::script
