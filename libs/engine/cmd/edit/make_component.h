#pragma once

#include "engine/command.h"

namespace qm {

/// The record of `make_component`, which is listed with the commands for groups.
CommandSpec make_component_command();

}  // namespace qm
