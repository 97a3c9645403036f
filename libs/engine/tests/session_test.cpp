/*
 * Checks what a session keeps, forgets and restores around its commands: a change of document,
 * file reading, faults, an attached extension, its overlay, the view history, the edit context and
 * the JSON listings. A recurring point is that ids start again in each document, so nothing that
 * names the old one may outlive it. For the extension host, a recorder runs commands of its own
 * both as a command and while being notified, which shows what is reported and what is refused.
 */
#include "engine/session.h"

#include <functional>

#include <gmock/gmock.h>
#include <malloc.h>
#include <unistd.h>

#include "base/tests/fixtures/sanitizers.h"
#include "base/tests/fixtures/temp_folder.h"
#include "engine/edit_context.h"
#include "engine/guard.h"
#include "engine/history.h"
#include "engine/listings.h"
#include "engine/tests/fixtures/test_session.h"
#include "engine/tool_input.h"
#include "model/core/tags.h"
#include "model/view/sections.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

/// Offers the command "ext.Act" and keeps what it is told.
struct RecordingHost : EngineHost {
  // To be set before "ext.Act" is run, since calling an empty function throws. `observe` has a
  // default because notify always calls it.
  std::function<CommandResult()> act;
  std::function<void()> observe = [] {};
  std::vector<std::vector<EngineEvent>> told;

  std::vector<HostCommand> commands() const override { return {{.id = "ext.Act", .label = "Act"}}; }
  CommandResult run(Session&, std::string_view, const Json&) override { return act(); }
  void notify(Session&, std::span<const EngineEvent> events) override {
    // A span does not own its events, so they are copied to be compared after the call.
    told.emplace_back(events.begin(), events.end());
    observe();
  }
};

// The session owns the host; the reference is good only as long as that host stays attached.
RecordingHost& attach_recorder(Session& session) {
  attach_host(session, std::make_unique<RecordingHost>());
  return static_cast<RecordingHost&>(*session.host);
}

TEST(Session, ANewDocumentForgetsAllThatNamedTheOldOne) {
  TestSession s;
  ASSERT_TRUE(open_edit_context(s, s.box_group({0, 0, 0}, {1, 1, 1})));
  s.run("select_all");
  s.document_path = "garden.qmo";
  // These ids need not exist in the model. What counts is that they are cleared with the document
  // they refer to.
  s.paint_material = MaterialId{1};
  s.tag_tool_tag = TagId{1};
  s.place_definition = DefinitionId{1};
  push_recent_file(s, "garden.qmo");

  Model unusable_view;
  // An eye at its own target has no direction of view. Such a camera is replaced by the default
  // one, so the result equals an empty model.
  unusable_view.camera.eye = unusable_view.camera.target;
  replace_document(s, unusable_view);
  EXPECT_TRUE(s.model == Model{});
  EXPECT_TRUE(s.undo.empty() && s.selection.empty() && s.edit_path.empty());
  EXPECT_FALSE(s.modified || s.document_path || s.paint_material || s.tag_tool_tag || s.place_definition);
  // Recent files belong to the session and not to the document, so they stay.
  EXPECT_THAT(s.recent_files, ElementsAre("garden.qmo"));
}

TEST(Session, ANewDocumentKeepsNoneOfTheOldOnesRecords) {
  if (under_a_sanitizer()) GTEST_SKIP() << "the sanitizer's allocator counts apart";
  // The bytes that the C library's allocator has handed out and not got back.
  const auto in_use = [] { return static_cast<std::int64_t>(mallinfo2().uordblks); };
  TestSession s;
  // Taken after the session is set up, so that its own memory is not counted as part of the
  // ground.
  const std::int64_t empty = in_use();
  // A ground of 80,000 triangles, checked after its command as every edit is.
  s.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {"100m", "100m"}}, {"spacing", "0.5m"}});
  const std::int64_t ground = in_use() - empty;

  // What stays is the few megabytes of chunk memory that the thread keeps for the next edit.
  replace_document(s, Model{});
  // Holding on to even one full copy of the ground, in the history for example, would go far over
  // a third.
  EXPECT_LT(in_use() - empty, ground / 3) << ground << " bytes for the ground";
}

// The texts and section planes of a new document have the same ids as those that were selected in the old one.
TEST(Session, DeleteAfterOpenErasesNothingOfTheOpenedFile) {
  TestSession s;
  s.run("text", {{"point", Vec3{0, 0, 0}}, {"text", "keep me"}});
  s.run("section_plane", {{"point", Vec3{0, 0, 5}}});
  s.run("save", {{"path", "kept.qmo"}});
  // A plane and a text are selected in different ways, so each gets its own round.
  for (const bool plane : {false, true}) {
    SCOPED_TRACE(plane ? "a section plane selected" : "a text selected");
    s.run("new");
    s.run("text", {{"point", Vec3{5, 5, 0}}, {"text", "scratch"}});
    s.run("section_plane", {{"point", Vec3{0, 0, 9}}});
    if (plane) {
      s.selected_section = SectionId{1};
    } else {
      s.run("select", {{"ids", Json::array({"a1"})}});
    }
    s.run("open", {{"path", "kept.qmo"}});
    EXPECT_FALSE(s.run("select").contains("annotations"));
    // Nothing is selected after opening, so the command has to fail. Had the old id stayed
    // selected, it would now name the text or plane of the opened file.
    s.error("delete");
    EXPECT_EQ(s.model.annotations.items.size(), 1u);
    EXPECT_TRUE(section_plane_by_id(s.model.sections, SectionId{1}));
  }
}

TEST(Session, KeepsTheTenMostRecentFilesOnceEach) {
  TestSession s;
  // The eleventh name, "k", pushes out "a". The empty path is ignored, and the second "e" moves
  // the entry to the front without making another.
  for (const char* path : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "", "e"}) push_recent_file(s, path);
  EXPECT_THAT(s.recent_files, ElementsAre("e", "k", "j", "i", "h", "g", "f", "d", "c", "b"));
}

TEST(Session, ByItselfReadsFilesButWritesNone) {
  // A plain Session, because a TestSession may bring its own means of reading and writing.
  const Session s;
  // Files under /proc report a size of zero although they have content.
  EXPECT_TRUE(s.file_reader("/proc/self/status", kMaxFileReadBytes));
  // The explicit length keeps the zero byte in the string. Passed on as a C string, the path would
  // end there and name the file "a".
  EXPECT_EQ(s.file_reader(std::string("a\0b", 3), kMaxFileReadBytes).error().message, "invalid path");
  EXPECT_THAT(s.file_reader("/no/such/file", kMaxFileReadBytes).error().message,
              StartsWith("/no/such/file: No such file"));
  EXPECT_EQ(write_file_output(s, "x", {}).error().message(),
            "this session cannot write files (no file output installed)");
}

TEST(Session, TheDefaultReaderTakesAFileUpToTheLimitItIsGiven) {
  const TempFolder temp;
  const std::string path = temp.write("four.bin", "1234");
  // The limit itself is still allowed: 4 bytes pass with a limit of 4 and are refused with 3.
  EXPECT_EQ(read_file_default(path, 4).value(), to_bytes("1234"));
  const auto refused = read_file_default(path, 3);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().too_large);
  EXPECT_EQ(refused.error().message, path + ": larger than 3 bytes");
  // A missing file fails too, but must not be reported as one that is too large.
  EXPECT_FALSE(read_file_default(temp / "none", 3).error().too_large);

  // Sparse: nothing of it is read before it is refused.
  const std::string large = temp.write("large.bin", "");
  // One byte over 1 MiB, the smallest size that is refused. The message gives the limit in the
  // largest unit that fits.
  ASSERT_EQ(::truncate(large.c_str(), (off_t{1} << 20) + 1), 0);
  EXPECT_EQ(read_file_default(large, std::uint64_t{1} << 20).error().message, large + ": larger than 1 MiB");
}

TEST(Execute, AnUnknownNameIsQuotedInPart) {
  TestSession s;
  // The space in front is dropped and the name is cut to 64 of its 100 characters, so a long input
  // cannot fill the message.
  EXPECT_EQ(s.error(" " + std::string(100, 'X')), "unknown command `" + std::string(64, 'X') + "`");
}

TEST(Guard, AFaultCostsOnlyTheCallEvenWithAFullHistory) {
  TestSession s;
  // Each edge is an undo step. With a hundred of them, the step made inside the guarded call may
  // push out the oldest, which then has to come back as well.
  for (int i = 0; i < 100; ++i) s.edge({0, 1.0 * i, 0}, {5, 1.0 * i, 0});
  s.run("select_all");
  s.document_path = "garden.qmo";
  const Model before = s.model;
  const StepList history = s.undo;
  std::string reported;
  s.fault_hook = [&](const Session& session, std::string_view text) {
    // The hook is told only after the model has been put back.
    EXPECT_TRUE(session.model == before);
    reported = text;
  };

  const auto result = guarded(s, "risky", [&] {
    // First an edit, then a command that throws away the document, its history and its path, and
    // only then the fault. Restoring the model alone would not be enough.
    s.edge({0, 0, 9}, {5, 0, 9});
    s.run("new");
    throw std::out_of_range("oops");
  });
  EXPECT_EQ(result.error().message(), "internal error in `risky` (the model was kept as it was): oops");
  EXPECT_EQ(reported, "`risky` panicked: oops");
  EXPECT_EQ(s.undo, history);
  EXPECT_EQ(s.selection.size(), 100u);
  EXPECT_EQ(s.document_path, "garden.qmo");
  EXPECT_TRUE(s.modified);
}

TEST(Host, HearsOnceOfEachOutermostCommandAndNotOfItsOwn) {
  TestSession s;
  RecordingHost& host = attach_recorder(s);
  // Two nested pieces of work, an edit and a command. Both must show up as parts of the one outer
  // command, in its events as well as in its undo step.
  host.act = [&] {
    s.box({0, 0, 0}, {1, 1, 1});
    return execute_command(s, "select_all");
  };
  // Runs while the host is being notified. The select_all here must not lead to another
  // notification, which would call this again without end, and the host's own command is refused.
  host.observe = [&] {
    s.run("select_all");
    EXPECT_EQ(s.error("ext.Act"), "`ext.Act` cannot run while an extension is running");
  };
  // Spaces and case do not matter in a command name; the event reports it trimmed and in lower
  // case.
  s.run(" ext.Act ");
  s.run("SELECT_ALL");
  s.error("redo");

  using Events = std::vector<EngineEvent>;
  // The second select_all finds everything selected already, so it reports no change of the
  // selection. A command that fails is reported too, with false.
  EXPECT_THAT(host.told,
              ElementsAre(Events{ModelChanged{}, SelectionChanged{}, CommandExecuted{"ext.act", true}},
                          Events{CommandExecuted{"select_all", true}}, Events{CommandExecuted{"redo", false}}));
  // The single step bears the label of the host's command, and undoing it leaves no other step
  // behind.
  EXPECT_EQ(undo_step(s), "Act");
  EXPECT_THAT(s.undo, IsEmpty());
}

TEST(Host, StaysAttachedAfterAFaultInOneOfItsCommands) {
  TestSession s;
  attach_recorder(s).act = [&]() -> CommandResult {
    s.box({0, 0, 0}, {1, 1, 1});
    QM_UNREACHABLE();
  };
  EXPECT_THAT(s.error("ext.Act"), StartsWith("internal error in `ext.Act`"));
  // The fault leaves in the middle of a command. The nesting depth, the open undo steps and the
  // notifying mark must all be back at rest, or later commands would be taken for nested ones.
  EXPECT_TRUE(s.host && !s.notifying && s.depth == 0 && s.open_steps.empty());
}

TEST(Overlay, ItsSoundPartIsDrawnWithEveryTool) {
  TestSession s;
  const PreviewLine sound{{0, 0, 0}, {1, 0, 0}, {}};
  const PreviewLine endless{{0, 0, 0}, {kInfinity, 0, 0}, {}};
  // Only the sound line may remain: the other one ends at infinity, and the face has two corners
  // where it needs at least three.
  set_extension_overlay(s, "grid", {.lines = {endless, sound}, .faces = {{{kUnitX, kUnitY}, {}}}});
  EXPECT_EQ(tool_view(s).preview, ToolPreview{.lines = {sound}});
  // With nothing sound left the entry itself goes, and the earlier overlay under that name does
  // not stay.
  set_extension_overlay(s, "grid", {.lines = {endless}});
  EXPECT_THAT(s.overlays, IsEmpty());
}

TEST(ViewHistory, ANewViewDropsThoseAheadAndTheOldestBeyondAHundred) {
  ViewHistory history;
  const auto view = [](double x) { return Camera{.eye = {x, -100, 50}}; };
  // This pushes 101 views, 0 to 100, so view 0 drops out. Pushing view 100 once more adds nothing,
  // or view 1 would have gone as well.
  for (int i = 0; i <= 100; ++i) camera_history_push(history, view(i));
  camera_history_push(history, view(100));
  EXPECT_EQ(history.entries.front(), view(1));
  EXPECT_EQ(history.cursor, 99u);
  // The cursor goes back to view 2, as after many steps backwards. The new view then replaces all
  // from view 3 on.
  history.cursor = 1;
  camera_history_push(history, view(-1));
  EXPECT_THAT(history.entries, ElementsAre(view(1), view(2), view(-1)));
}

TEST(EditContext, CarriesPointsAndPicksIntoTheOpenGroup) {
  TestSession s;
  const InstanceId outer = s.box_group({0, 0, 0}, {1, 1, 1}, mat4_translation({10, 0, 0}));
  const InstanceId sibling = s.box_group({0, 0, 0}, {1, 1, 1});
  ASSERT_TRUE(open_edit_context(s, outer));
  // Drawn while the outer group is open, so it becomes a child of that group.
  const InstanceId inner = s.box_group({0, 0, 0}, {1, 1, 1}, mat4_scale({2, 2, 2}));
  // A pick gives the path of groups down to the face. Directly in the open group it means the face
  // itself; one level deeper it means the child group; in a sibling or at the root it means
  // nothing.
  EXPECT_EQ(pick_in_context(s, {{outer}, FaceId{7}}), EntityId(FaceId{7}));
  EXPECT_EQ(pick_in_context(s, {{outer, inner}, FaceId{7}}), EntityId(inner));
  EXPECT_EQ(pick_in_context(s, {{sibling}, FaceId{7}}), std::nullopt);
  EXPECT_EQ(pick_in_context(s, {{}, FaceId{7}}), std::nullopt);

  ASSERT_TRUE(open_edit_context(s, inner));
  // Both transforms apply, the inner first: (1, 1, 0) doubled is (2, 2, 0), and moved by 10 it is
  // (12, 2, 0).
  EXPECT_EQ(context_to_world(s, {1, 1, 0}), (Vec3{12, 2, 0}));
  EXPECT_EQ(world_to_context(s, {12, 2, 0}), (Vec3{1, 1, 0}));
  EXPECT_EQ(open_edit_context(s, InstanceId{99}).error().message(), "entity not found: i99");
}

TEST(Listings, NameFoldersAndCountInstances) {
  TestSession s;
  s.box_group({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(json::compact(definitions_to_json(s.model)),
            R"([{"group":true,"id":"d1","instances":1,"name":"Group#1"}])");

  Tags& tags = s.model.tags;
  const TagFolderId folder = add_tag_folder(tags, "Site", std::nullopt).value();
  // The tag stays visible by its own switch but is in a hidden folder, so the listing has
  // "visible" true and "shown" false. The colour 255, 128, 0 is written as ff8000.
  ASSERT_TRUE(set_tag_folder(tags, add_tag(tags, "Paths", {255, 128, 0}).value(), folder));
  ASSERT_TRUE(set_folder_visible(tags, folder, false));
  EXPECT_EQ(
      json::compact(tags_to_json(s.model)[1]),
      R"({"color":"#ff8000","dash":"solid","folder":"tf1","id":"t1","name":"Paths","shown":false,"visible":true})");
  EXPECT_EQ(json::compact(tag_folders_to_json(s.model)),
            R"([{"id":"tf1","name":"Site","parent":null,"visible":false}])");
  // The fourth group of numbers holds the translation, so the matrix is written column by column.
  EXPECT_EQ(json::compact(mat4_to_json(mat4_translation({7, 8, 9}))["m"][3]), "[7.0,8.0,9.0,1.0]");
}

}  // namespace
}  // namespace qm
