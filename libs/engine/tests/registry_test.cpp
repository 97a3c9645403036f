/*
 * Holds the command registry to its own rules: names and aliases lead to their record, shortcuts
 * and family ranks are not shared, tools belong to commands, and a command's row tells whether it
 * can run.
 */
#include "engine/registry.h"

#include <set>

#include <gmock/gmock.h>

#include "engine/tests/fixtures/test_session.h"

namespace qm {
namespace {

TEST(Registry, EveryRecordIsWholeAndEveryNameLeadsToIt) {
  std::set<std::string_view> shortcuts;
  for (const CommandSpec& spec : registry()) {
    SCOPED_TRACE(spec.id);
    EXPECT_EQ(find_command(spec.id), &spec);
    EXPECT_TRUE(spec.run && !spec.label.empty() && !spec.doc.empty());
    for (const std::string_view alias : spec.aliases) EXPECT_EQ(resolve_command(alias), spec.id);
    // insert() reports false for a shortcut that an earlier record has taken.
    EXPECT_TRUE(!spec.shortcut || shortcuts.insert(*spec.shortcut).second);
  }
}

TEST(Registry, EveryToolBelongsToACommand) {
// The list is included with QM_TOOL defined as an expectation, so each entry becomes a check; the
// factory argument is dropped and needs no declaration.
#define QM_TOOL(command, factory) EXPECT_TRUE(find_command(command) && find_command(command)->tool) << command;
#include "engine/tools/factories.def"
#undef QM_TOOL
}

TEST(Registry, EveryFamilyHasARankOfItsOwn) {
  std::set<int> ranks;
#define QM_FAMILY(rank, family) EXPECT_TRUE(ranks.insert(rank).second) << #family;
#include "engine/cmd/families.def"
#undef QM_FAMILY
}

TEST(Registry, SingleKeysAreNamesAndChordsAreNot) {
  EXPECT_EQ(resolve_command("  UnDo "), "undo");
  EXPECT_EQ(resolve_command("SPACE"), "select");
  // Only resolve_command knows shortcuts; find_command takes names.
  EXPECT_EQ(find_command("space"), nullptr);
  // A chord is merely put in lower case, though it is the shortcut of undo.
  EXPECT_EQ(resolve_command("Ctrl+Z"), "ctrl+z");
}

TEST(Registry, ARowSaysWhyItsCommandCannotRun) {
  TestSession s;
  const auto row = [&] { return json::compact(command_row_json(command_status(*find_command("undo"), s))); };
  EXPECT_EQ(row(),
            R"({"aliases":[],"disabled_reason":"nothing to undo","enabled":false,"id":"undo","interactive":false,)"
            R"("label":"Undo","menu":["Edit","Undo"],"params":"{}","shortcut":"Ctrl+Z","undoable":false,)"
            R"("writes_files":false})");
  s.edge({0, 0, 0}, {1, 0, 0});
  // Once there is a step to undo, `disabled_reason` is left out altogether, not left empty.
  EXPECT_THAT(row(), testing::StartsWith(R"({"aliases":[],"enabled":true,)"));
}

}  // namespace
}  // namespace qm
