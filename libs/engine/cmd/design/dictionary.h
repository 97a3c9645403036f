#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-ai/brief.h"
#include "engine/error.h"
#include "json/fwd.h"
#include "model/core/attributes.h"
#include "model/core/ids.h"
#include "model/garden/garden_project.h"

// The design dictionary (`kDesignDictionary`, which the model's garden reads too): all that the garden design keeps, on
// the model and on each proposal's group definition. A proposal is a group at the root whose definition's dictionary
// holds `style`.
namespace qm {
class Args;
struct Model;
struct Session;
}  // namespace qm

namespace qm::design {

/// The text under `key`, or null.
const std::string* design_text(const Model& model, const AttributeOwner& owner, std::string_view key);

/// Stores one value, after moving the session's revisions.
EngineResult<> store_design_value(Session& session, const AttributeOwner& owner, std::string_view key,
                                  std::optional<AttrValue> value);
EngineResult<> store_design_text(Session& session, const AttributeOwner& owner, std::string_view key, std::string text);

/// The pieces `prefix`.`first`, ... up to `end`, joined, up to the first that is missing or not text.
std::string read_chunked_text(const Model& model, const AttributeOwner& owner, std::string_view prefix,
                              std::uint32_t first, std::uint32_t end);

/// The brief kept in the model, or the default brief.
Brief stored_brief(const Model& model);

/// The price overrides kept in the model as they were stored; null when there are none or they do not read.
Json stored_prices(const Model& model);

bool is_design_proposal(const Model& model, InstanceId instance);

/// The proposals at the root, in ascending id.
std::vector<InstanceId> design_proposals(const Model& model);

/// The proposal that `id` names.
EngineResult<InstanceId> proposal_id_arg(std::string_view command, const Session& session, const Json& args);

/// Deletes the proposal with its tag (when no one else has it and it is a design tag) and its first scene; gives the
/// group's name, empty when the instance is gone.
EngineResult<std::string> remove_proposal(Session& session, InstanceId instance);

/// The proposal as `design_list` shows it; null when it is gone.
Json proposal_summary(const Session& session, InstanceId instance);

/// Whether the tag (or a folder above it) is shown; an unknown tag counts as shown.
bool tag_shown(const Model& model, TagId tag);

/// Executes `tag_remove` on a design tag that no root instance carries any more.
EngineResult<> remove_design_tag_if_unused(Session& session, TagId tag);

/// Removes the first scene of this name.
EngineResult<> remove_scene_named(Session& session, std::string_view name);

}  // namespace qm::design
