/*
 * Fills a script engine with the standard library by running each group's register function in
 * turn.
 */
#include "script/library/arguments.h"

namespace qm::script {

void register_standard_library(Engine& engine) {
  library::register_core(engine);
  library::register_math(engine);
  library::register_strings(engine);
  library::register_arrays(engine);
  library::register_maps(engine);
  library::register_blobs(engine);
}

}  // namespace qm::script
