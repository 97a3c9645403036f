#pragma once

#include <string>

namespace qm {

/// The words of the exception that is being handled; called only inside a `catch`.
std::string current_fault_message();

}  // namespace qm
