#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geom/vec.h"
#include "io/io_error.h"
#include "model/components/definitions.h"
#include "model/core/model.h"

// Carries one model, from a file or the clipboard, into another: its geometry, materials, tags and definitions, under
// new ids. A material or tag that `target` already has is used again. Curves, attributes and all that belongs to the
// model as a whole stay behind. A failure leaves `target` as it was, and what was lost is appended to `warnings`.
namespace qm {

/// Makes a new definition of the root of `imported`, moved by `offset`. Nothing places it yet. Without a usable
/// `name` it is called "Component", or "Import" if it is a group. `built_root` is as `ImportResult::built_root`.
IoResult<DefinitionId> import_as_component(Model& target, Model imported, std::string_view name, DefinitionKind kind,
                                           const Vec3& offset, std::vector<std::string>& warnings,
                                           std::optional<Entities> built_root = std::nullopt);

/// Adds the root of `imported` to one container: with a name as one new group, whose instance is returned, and without
/// as loose geometry.
IoResult<std::optional<InstanceId>> import_into_model(Model& target, Model imported, Owner owner,
                                                      std::optional<std::string_view> name,
                                                      std::vector<std::string>& warnings);

}  // namespace qm
