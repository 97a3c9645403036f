/*
 * Checks how changes to a session become steps that can be undone, redone, rolled back or
 * replaced. transact runs a body and records a step only if the body succeeds, leaves a valid
 * model and changes something; steps inside another step merge into the outer one. AmendableStep
 * builds on this to run its own newest step again with other values, as long as no undo or other
 * step has come between.
 */
#include "engine/history.h"

#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/selection.h"
#include "engine/tests/fixtures/test_session.h"
#include "model/core/tags.h"
#include "model/edit/edges.h"

namespace qm {
namespace {

using testing::HasSubstr;

/// The body of a step that draws an edge of some length along x.
auto drawing(Session& session, double length) {
  // The session is held by reference and its open entities are looked up on each call, so one body
  // can run after a rollback. A length of 0 makes it fail.
  return [&session, length] { return draw_edge(open_entities_mut(session), {0, 0, 0}, {length, 0, 0}); };
}

TEST(History, UndoAndRedoBringBackModelSelectionAndOpenGroup) {
  TestSession s;
  const InstanceId group = s.box_group({0, 0, 0}, {10, 10, 10});
  ASSERT_TRUE(open_edit_context(s, group));
  s.run("select_all");
  const Model before = s.model;
  const EntitySet selected = s.selection;
  s.edge({20, 0, 0}, {30, 0, 0});
  // The group is closed after the edge was drawn. Undo must therefore open it again, and redo must
  // return to the closed state.
  ASSERT_TRUE(close_edit_context(s));
  const Model after = s.model;

  EXPECT_EQ(s.run("undo"), (Json{{"undone", "Edge"}}));
  EXPECT_TRUE(s.model == before);
  EXPECT_EQ(s.selection, selected);
  EXPECT_EQ(s.edit_path, InstancePath{group});

  EXPECT_EQ(s.run("redo"), (Json{{"redone", "Edge"}}));
  EXPECT_TRUE(s.model == after);
  EXPECT_TRUE(s.edit_path.empty());
  EXPECT_EQ(s.error("redo"), "command `redo` is not available right now: nothing to redo");
}

TEST(History, KeepsAHundredStepsAndANewOneEndsRedo) {
  TestSession s;
  // The edges lie 1 apart in y, so none touches another and each makes a step of its own.
  for (int i = 0; i < 101; ++i) s.edge({0, 1.0 * i, 0}, {5, 1.0 * i, 0});
  while (undo_step(s)) continue;
  // With 101 steps made and 100 kept, the oldest can no longer be undone and its edge stays.
  EXPECT_EQ(s.entities().edges.size(), 1u);
  EXPECT_EQ(s.redo.size(), 100u);
  s.edge({0, 0, 9}, {5, 0, 9});
  EXPECT_TRUE(s.redo.empty());
}

TEST(History, AStepThatChangesNothingLeavesNoTrace) {
  TestSession s;
  // The body's value is handed through even though no step is recorded.
  EXPECT_EQ(transact(s, "Idle", [] { return EngineResult<int>(7); }), 7);
  EXPECT_TRUE(s.undo.empty());
  EXPECT_FALSE(s.modified);
  EXPECT_EQ(s.model_revision, 0u);
}

TEST(History, AStepThatFailsThrowsOrBreaksTheModelIsRolledBack) {
  TestSession s;
  const FaceId top = s.box({0, 0, 0}, {10, 10, 10}).top;
  s.run("select", {{"id", top}});
  const Model before = s.model;
  // Every attempt first spoils both selection and model, so that there is something to roll back;
  // finish then decides how the step ends.
  const auto attempt = [&](std::function<EngineResult<>()> finish) {
    return transact(s, "Spoil", [&] {
      s.selection = {};
      open_entities_mut(s).faces.remove(top);
      return finish();
    });
  };

  EXPECT_EQ(attempt([] { return failed("no"); }).error().message(), "no");
  // Here the body reports success, and it is the check of the model afterwards that refuses the
  // step.
  EXPECT_THAT(attempt([] { return EngineResult<>(); }).error().message(),
              HasSubstr("`Spoil` was refused: it would make the model invalid ("));
  // An exception passes on to the caller, but only after the rollback.
  EXPECT_THROW(attempt([]() -> EngineResult<> { QM_UNREACHABLE(); }), InternalFault);
  EXPECT_TRUE(s.model == before);
  EXPECT_TRUE(s.selection.contains(top));
  // The one step left is the box drawn at the start.
  EXPECT_EQ(s.undo.size(), 1u);
  // A step left open by the exception would make later steps count as inner ones, which are not
  // recorded.
  EXPECT_TRUE(s.open_steps.empty());
}

TEST(History, AnInnerStepRollsBackOnlyItselfAndIsNotRecorded) {
  TestSession s;
  ASSERT_TRUE(transact(s, "Outer", [&]() -> EngineResult<> {
    s.edge({0, 5, 0}, {5, 5, 0});
    EXPECT_FALSE(transact(s, "Inner", [&]() -> EngineResult<> {
      // The edge is drawn before the failure, so the inner step has a change of its own to take
      // back.
      QM_TRY(drawing(s, 9)());
      return failed("no");
    }));
    // Nothing can be undone while a step is still open.
    EXPECT_EQ(undo_step(s), std::nullopt);
    return {};
  }));
  // The outer edge survives the inner failure, and drawing it within the outer step adds no second
  // entry.
  EXPECT_EQ(s.entities().edges.size(), 1u);
  ASSERT_EQ(s.undo.size(), 1u);
  EXPECT_EQ(s.undo.back()->label, "Outer");
}

TEST(History, NewGeometryGetsTheActiveTagAndWhatIsGoneLeavesTheSelection) {
  TestSession s;
  s.model.tags.active = add_tag(s.model.tags, "Paths", {}).value();
  const InstanceId group = s.box_group({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(s.entities().instances.at(group).tag, s.model.tags.active);

  ASSERT_TRUE(open_edit_context(s, group));
  s.run("select_all");
  // Removes the very group that is open. The step must then close it and drop its selected
  // contents, or both would refer to things that no longer exist.
  ASSERT_TRUE(transact(s, "Erase", [&] { return ok_or(s.model.root.instances.remove(group), failed_error("gone")); }));
  EXPECT_TRUE(s.edit_path.empty());
  EXPECT_TRUE(s.selection.empty());
}

TEST(AmendableStep, ReplacesItsOwnStepAgainAndAgain) {
  TestSession s;
  AmendableStep step;
  ASSERT_TRUE(step.commit(s, "Line", drawing(s, 10)));
  // Each amendment replaces the edge before it, so lengths 10, 20 and 5 leave only 5. The text is
  // the error given if the step can no longer be amended.
  ASSERT_TRUE(step.amend(s, "too late", drawing(s, 20)));
  ASSERT_TRUE(step.amend(s, "too late", drawing(s, 5)));

  TestSession direct;
  direct.edge({0, 0, 0}, {5, 0, 0});
  // The model must equal one in which only the last edge was ever drawn, with nothing left over
  // from the earlier ones.
  EXPECT_TRUE(s.model == direct.model);
  EXPECT_EQ(undo_step(s), "Line");
  EXPECT_TRUE(s.entities().empty());
}

TEST(AmendableStep, KeepsTheEarlierResultWhenTheAmendmentFails) {
  TestSession s;
  AmendableStep step;
  ASSERT_TRUE(step.commit(s, "Line", drawing(s, 10)));
  const Model drawn = s.model;
  // The earlier edge has to make way for the new attempt, so a failure or an exception must bring
  // it back along with its undo entry.
  EXPECT_FALSE(step.amend(s, "too late", drawing(s, 0)));
  EXPECT_THROW(step.amend(s, "too late", []() -> EngineResult<> { QM_UNREACHABLE(); }), InternalFault);
  EXPECT_TRUE(s.model == drawn);
  EXPECT_EQ(s.undo.size(), 1u);
  EXPECT_TRUE(step.is_newest(s));
}

TEST(AmendableStep, NeverTouchesAnotherStepOfTheSameName) {
  TestSession s;
  AmendableStep step;
  ASSERT_TRUE(transact(s, "Line", drawing(s, 10)));
  ASSERT_TRUE(step.commit(s, "Line", drawing(s, 10)));  // It was there already, so no step was made.
  // The newest step bears the same label but was made by transact, so it is not this object's to
  // take back.
  EXPECT_FALSE(step.take_back(s));

  ASSERT_TRUE(step.commit(s, "Line", drawing(s, 20)));
  s.run("undo");
  // Once undone, the step is no longer the newest, and amending it would change the other Line
  // instead.
  EXPECT_EQ(step.amend(s, "too late", drawing(s, 30)).error().message(), "too late");
  EXPECT_EQ(s.entities().edges.size(), 1u);

  s.run("redo");
  const auto revision = s.model_revision;
  // Redo makes the step the newest again, and the object still recognises it as its own.
  EXPECT_TRUE(step.take_back(s));
  EXPECT_EQ(s.entities().edges.size(), 1u);
  // Taking back counts as a new revision instead of returning to an old number.
  EXPECT_GT(s.model_revision, revision);
  // Unlike undo, taking a step back leaves nothing to redo.
  EXPECT_TRUE(s.redo.empty());
}

}  // namespace
}  // namespace qm
