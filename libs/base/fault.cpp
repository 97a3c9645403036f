/*
 * Rethrows the current exception to sort it by type; with none being handled, `throw;` would end
 * the program.
 */
#include "base/fault.h"

#include <exception>

namespace qm {

std::string current_fault_message() {
  try {
    throw;
  } catch (const std::exception& fault) {
    return fault.what();
  } catch (...) {
    return "unknown fault";
  }
}

}  // namespace qm
