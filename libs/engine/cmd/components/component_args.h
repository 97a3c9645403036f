#pragma once

#include <string_view>
#include <vector>

#include "engine/args.h"
#include "model/core/definition.h"
#include "model/core/instance_path.h"

// The arguments that name instances and definitions.
namespace qm {

/// The instances among `ids`, `id` or the selection: at least one, and all in the open context.
EngineResult<std::vector<InstanceId>> target_instances(const Session& session, const Args& args);

/// A required list of instance ids that leads down from the root. It may be empty.
EngineResult<InstancePath> arg_instance_path(const Session& session, const Args& args, std::string_view key);

/// The same for `path`, which must end in an instance.
EngineResult<InstancePath> path_to_instance(const Session& session, const Args& args);

/// The required `definition`: an id, or else the name of the oldest definition that has it.
EngineResult<DefinitionId> named_definition(const Session& session, const Args& args);

/// The same, or without the argument the definition of the one selected instance.
EngineResult<DefinitionId> arg_definition(const Session& session, const Args& args);

/// `base` with what the arguments say about gluing and turning.
EngineResult<Behavior> arg_behavior(const Args& args, Behavior base);

}  // namespace qm
