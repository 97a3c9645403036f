#pragma once

#include <set>
#include <string>
#include <string_view>

#include "dae/document.h"
#include "dae/read_values.h"

namespace qm {

/// Reads a node and all below it. `seen_ids` holds the node ids of the document read so far: a node whose id was seen
/// before has none.
DaeResult<DaeNode> read_node(const DaeIdIndex& ids, const XmlElement& node, std::string_view path,
                             std::set<std::string, std::less<>>& seen_ids);

/// Rejects node trees deeper than 256 levels, `instance_node` cycles and instances nested more than 64 deep.
DaeResult<> check_instance_nodes(const DaeDocument& document);

}  // namespace qm
