#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "script/engine.h"

/// Any text compiles to a script or a syntax error, and a script runs to a value or an error, within the limits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm::script;
  static Engine* engine = [] {
    auto* e = new Engine;
    e->limits = Limits{.max_call_depth = 32,
                       .max_expr_depth = 64,
                       .max_function_expr_depth = 32,
                       .max_operations = 20'000,
                       .max_variables = 1'000,
                       .max_functions = 100,
                       .max_string_bytes = 65'536,
                       .max_array_items = 5'000,
                       .max_map_entries = 1'000};
    e->disable("eval");
    return e;
  }();
  const auto ast = engine->compile(qm::text_of({data, size}));
  if (!ast) return 0;
  Scope scope;
  const auto result = engine->run(*ast, scope);
  if (result) {
    (void)result->debug();
  } else {
    (void)result.error().text();
  }
  return 0;
}
