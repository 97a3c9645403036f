#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/words.h"
#include "engine/error.h"
#include "model/solids/solid_tools.h"

// The solid operations in the open context, as their commands and their tools share them.

namespace qm {

struct Session;

enum class SolidMode { OuterShell, Intersect, Union, Subtract, Trim, Split };

/// The id of a mode's command, which is also that of its tool.
template <>
struct Words<SolidMode> {
  using enum SolidMode;
  static constexpr Word<SolidMode> table[]{{OuterShell, "outer_shell"}, {Intersect, "solid_intersect"},
                                           {Union, "solid_union"},      {Subtract, "solid_subtract"},
                                           {Trim, "solid_trim"},        {Split, "solid_split"}};
};

std::string_view solid_mode_label(SolidMode mode);

/// Whether the mode takes exactly two solids, and not any number from two up.
bool takes_solid_pair(SolidMode mode);

/// What an instance of the open context is to the solid tools.
enum class SolidVerdict { Group, Component, Locked, NotSolid };

template <>
struct Words<SolidVerdict> {
  static constexpr Word<SolidVerdict> table[]{{SolidVerdict::Group, "Solid Group"},
                                              {SolidVerdict::Component, "Solid Component"},
                                              {SolidVerdict::Locked, "Locked groups and components cannot be changed"},
                                              {SolidVerdict::NotSolid, "Not a solid group or component"}};
};

constexpr bool is_usable_solid(SolidVerdict verdict) {
  return verdict == SolidVerdict::Group || verdict == SolidVerdict::Component;
}

SolidVerdict solid_operand_check(const Session& session, InstanceId id);

/// Runs the operation on solids in click order, selects the results and puts any warning in the status text.
EngineResult<SolidResult> run_solid_tool(Session& session, SolidMode mode, std::span<const InstanceId> operands);

/// The warning about a result that is no solid or that fell apart.
std::optional<std::string> solid_result_message(SolidMode mode, const SolidResult& result);

}  // namespace qm
