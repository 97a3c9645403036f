#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "base/result.h"
#include "script/ast.h"

namespace qm::script {

struct ParseLimits {
  std::size_t max_expr_depth = 0;               // at the top level; 0 for none
  std::size_t max_function_expr_depth = 0;      // inside functions; 0 for none
  std::size_t max_functions = 0;                // 0 for none
  std::set<std::string, std::less<>> disabled;  // keywords that do not compile
};

/// Compiles `source`; a syntax error carries its position.
Result<Ast, ScriptError> parse_script(std::string_view source, const ParseLimits& limits);

}  // namespace qm::script
