#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/args.h"
#include "engine/error.h"

namespace qm {

class Tool;
struct Session;

/// What a tool factory returns. A null tool leaves the active one in place.
using NewTool = EngineResult<std::unique_ptr<Tool>>;

Refusal always_available(const Session& session);

/// Refuses with "nothing selected".
Refusal nothing_selected_check(const Session& session);

/// One command, as every menu, shortcut, script and agent finds it:
///
///     {.id = "pushpull", .label = "Push/Pull", .shortcut = "P", .menu = {"Tools", "Push/Pull"},
///      .aliases = {"push_pull"}, .doc = R"({"face": "f3", "distance": d} → {"face"})",
///      .run = pushpull, .changes_model = true}
struct CommandSpec {
  std::string_view id;
  std::string_view label;  ///< In menus, and of its undo step.
  std::optional<std::string_view> shortcut{};
  std::vector<std::string_view> menu{};  ///< Outermost first.
  std::vector<std::string_view> aliases{};
  std::string_view doc{};  ///< A sketch of its arguments and its answer.
  Refusal (*enabled)(const Session&) = always_available;
  CommandResult (*run)(Session&, const Args&) = nullptr;
  bool changes_model = false;           ///< It runs as an undo step, which any error rolls back.
  bool writes_files = false;            ///< Model or data files; images do not count.
  NewTool (*tool)(Session&) = nullptr;  ///< Filled in by the registry, from tools/factories.def.
};

/// What a family returns; cmd/families.def lists the families.
using CommandList = std::vector<CommandSpec>;

}  // namespace qm
