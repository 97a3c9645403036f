/*
 * Tests the background building of scenes for the tracer. A TraceSceneBuilder turns a model into a
 * job with a key, and the job is polled until it has a message with the built scene or says that
 * it was stopped. One build runs while at most one request waits, so newer requests push out older
 * waiting ones. The tests accept either outcome where it depends on how quickly the thread starts.
 */
#include "ui/viewport/trace_scene_build.h"

#include <chrono>
#include <thread>

#include <gmock/gmock.h>

#include "model/tests/fixtures/shapes.h"

namespace qm::ui {
namespace {

// Boxes 10 wide stand 20 apart and so never touch, which makes the size of the scene exact: 12
// triangles for each box.
Model boxes(int count) {
  Model model;
  for (int i = 0; i < count; ++i) add_box(model.root, {i * 20.0, 0, 0}, {i * 20.0 + 10, 10, 10});
  return model;
}

/// Polls until the job answers or gives up.
TraceSceneJob::Poll settle(TraceSceneJob& job) {
  // Allows at least a minute. If the job is still building by then, Building itself is returned,
  // and callers must treat that as a failure.
  for (int polls = 0; polls < 60'000; ++polls) {
    TraceSceneJob::Poll poll = job.poll();
    if (!std::holds_alternative<TraceSceneJob::Building>(poll)) return poll;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return TraceSceneJob::Building{};
}

TEST(TraceSceneBuild, AJobAnswersOnceWithTheSceneOfItsOwnKey) {
  TraceSceneBuilder builder;
  TraceSceneJob job = builder.request(boxes(2), 41);
  EXPECT_EQ(job.key(), 41u);
  const TraceSceneJob::Poll poll = settle(job);
  const auto* message = std::get_if<TraceSceneMessage>(&poll);
  ASSERT_TRUE(message);
  const auto* built = std::get_if<BuiltTraceScene>(message);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->key, 41u);
  // Two boxes of 12 triangles give 24, in the scene and in its form for the card alike.
  EXPECT_EQ(built->scene->triangles.size(), 24u);
  EXPECT_EQ(built->gpu->triangle_count, 24u);
  // The message is handed over once; a further poll finds the job at its end and says Stopped.
  EXPECT_TRUE(std::holds_alternative<TraceSceneJob::Stopped>(job.poll()));
}

TEST(TraceSceneBuild, RequestsMadeWhileOneBuildsLeaveOnlyTheNewestWaiting) {
  // A thousand boxes make the first build long enough for the other five requests to arrive during
  // it.
  const Model model = boxes(1000);
  TraceSceneBuilder builder;
  std::vector<TraceSceneJob> jobs;
  for (std::uint64_t key = 0; key < 6; ++key) jobs.push_back(builder.request(model, key));
  int answered = 0;
  bool newest_answered = false;
  for (TraceSceneJob& job : jobs) {
    const TraceSceneJob::Poll poll = settle(job);
    ASSERT_FALSE(std::holds_alternative<TraceSceneJob::Building>(poll));
    if (const auto* message = std::get_if<TraceSceneMessage>(&poll)) {
      EXPECT_EQ(std::get<BuiltTraceScene>(*message).key, job.key());
      ++answered;
      // Jobs are visited from oldest to newest, so the last job to answer decides this flag, and
      // it is true only if that is the newest.
      newest_answered = &job == &jobs.back();
    }
  }
  // The newest is always built; of the others, only the one that was building when the rest came.
  EXPECT_TRUE(newest_answered);
  EXPECT_LE(answered, 2);
  // One answer means the thread had not begun before the newest request came; two mean that an
  // earlier build was already under way.
  EXPECT_GE(answered, 1);
}

TEST(TraceSceneBuild, StoppingAllGivesUpTheBuildUnderWayAndTheNextRequestIsBuilt) {
  // Big enough that its build is still under way, or still waiting, when it is stopped.
  TraceSceneBuilder builder;
  TraceSceneJob old = builder.request(boxes(2000), 1);
  builder.stop_all();
  TraceSceneJob next = builder.request(boxes(1), 2);
  // Polled after the next request was made, the old job must still say Stopped and not pass on the
  // new job's result.
  EXPECT_TRUE(std::holds_alternative<TraceSceneJob::Stopped>(settle(old)));
  const TraceSceneJob::Poll poll = settle(next);
  const auto* message = std::get_if<TraceSceneMessage>(&poll);
  ASSERT_TRUE(message);
  // One box, so this is the scene of the second request and not the large one.
  EXPECT_EQ(std::get<BuiltTraceScene>(*message).scene->triangles.size(), 12u);
}

TEST(TraceSceneBuild, ClosingTheBuilderGivesUpTheWaitingRequest) {
  // The jobs are declared outside the block so that they outlive the builder and can be polled
  // after its destructor.
  std::optional<TraceSceneJob> running, waiting;
  {
    const Model model = boxes(1000);
    TraceSceneBuilder builder;
    running = builder.request(model, 1);
    waiting = builder.request(boxes(1), 2);
  }
  // The builder waited for its thread, so each job has its last word.
  EXPECT_FALSE(std::holds_alternative<TraceSceneJob::Building>(running->poll()));
  EXPECT_FALSE(std::holds_alternative<TraceSceneJob::Building>(waiting->poll()));
}

}  // namespace
}  // namespace qm::ui
