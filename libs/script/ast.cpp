/*
 * Keeps the process-wide table of names, finds script functions for a call and spells operators.
 * intern and name_text share one table behind one mutex. Module::find works on the numbers that
 * intern gives out, so names must be interned before a lookup.
 */
#include "script/ast.h"

#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace qm::script {
namespace {

struct NameTable {
  std::mutex mutex;
  // A deque does not move its elements when it grows at the end, so the views in `ids` and the
  // references from name_text stay valid. The empty text takes number 0, which nodes use for no
  // name.
  std::deque<std::string> texts{""};
  std::unordered_map<std::string_view, Name> ids{{texts.front(), 0}};
};
NameTable& names() {
  static NameTable table;
  return table;
}

}  // namespace

Name intern(std::string_view text) {
  NameTable& table = names();
  std::lock_guard lock(table.mutex);
  if (const auto found = table.ids.find(text); found != table.ids.end()) return found->second;
  table.texts.emplace_back(text);
  const Name id = static_cast<Name>(table.texts.size() - 1);
  // The key must view the stored copy, as the caller's text may not last.
  table.ids.emplace(table.texts.back(), id);
  return id;
}

const std::string& name_text(Name name) {
  NameTable& table = names();
  std::lock_guard lock(table.mutex);
  return table.texts[name];
}

// A function whose `this` type matches wins at once. Otherwise the last untyped one in the list is
// taken, or null if there is none.
const FnDef* Module::find(Name name, std::size_t arity, std::string_view this_type) const {
  if (by_name.empty()) return nullptr;  // most console inputs define no function
  const auto found = by_name.find(key(name, arity));
  if (found == by_name.end()) return nullptr;
  const FnDef* untyped = nullptr;
  for (const FnDef* fn : found->second) {
    if (!fn->this_type) {
      untyped = fn;
    } else if (!this_type.empty() && *fn->this_type == this_type) {
      return fn;
    }
  }
  return untyped;
}

// Unlike find, this ignores the number of parameters and the `this` type.
bool Module::defines(Name name) const {
  for (const auto& fn : functions) {
    if (fn->name == name) return true;
  }
  return false;
}

std::string_view op_text(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Subtract: return "-";
    case Op::Multiply: return "*";
    case Op::Divide: return "/";
    case Op::Modulo: return "%";
    case Op::Power: return "**";
    case Op::ShiftLeft: return "<<";
    case Op::ShiftRight: return ">>";
    case Op::BitAnd: return "&";
    case Op::BitOr: return "|";
    case Op::BitXor: return "^";
    case Op::Equal: return "==";
    case Op::NotEqual: return "!=";
    case Op::Less: return "<";
    case Op::LessEqual: return "<=";
    case Op::Greater: return ">";
    case Op::GreaterEqual: return ">=";
    case Op::Range: return "..";
    case Op::RangeInclusive: return "..=";
    case Op::In: return "in";
    case Op::NotIn: return "!in";
    case Op::Negate: return "-";
    case Op::Not: return "!";
    case Op::Plus: return "+";
    case Op::None: return "";
  }
  return "";
}

}  // namespace qm::script
