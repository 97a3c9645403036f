/*
 * Gives each tool thirty random actions and stops at the first sign of an internal fault.
 * AimlessUser turns random numbers into pointer events, keys, typed text, options and commands run
 * behind the tool's back; the session's fault hook and note() both report into fault_, and story_
 * records the input for the failure message. After each tool the model must be valid and equal to
 * its saved and reopened copy. One user serves the whole test, so a tool starts on whatever the
 * earlier ones left.
 */
#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/registry.h"
#include "engine/tests/fixtures/random_commands.h"
#include "engine/tool_input.h"
#include "geom/polygon.h"
#include "io/native/model_file.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

constexpr std::array kKeys{"Ctrl", "Alt", "Shift", "Left", "Right", "Up", "Down", "Enter", "Escape", "Tab", "Delete"};

// Sound lengths, lists, factors and coordinates are mixed with text that is empty, malformed or
// out of range: 1e999 does not fit a double.
constexpr std::array kEntries{"5",       "2",     "-3",     "0.5",     "45",         "10",        "0",   "0.0011",
                              "1m",      "4,6",   "-2,",    "2,3,0.5", "5,90",       "3x",        "/3",  "8s",
                              "1s",      "7r",    "-9r",    "1:2",     "[5,5,0]",    "<0,5,0>",   "",    "<0,0,0>",
                              "nothing", "1e999", "359.99", "999999",  "9999999999", "[1,2,nan]", "é,;", "-1"};

/// Someone who works without aim: mostly clicks on and near geometry, among keys, typed values and interruptions.
class AimlessUser {
 public:
  // The hook and choose_ both capture `this`, so the object must not be copied or moved.
  explicit AimlessUser(unsigned seed) : random_(seed) {
    s.fault_hook = [this](const Session&, std::string_view fault) { fault_ = fault; };
  }

  /// Sets the scene, and starts the tool unless that is refused.
  void take_up(const CommandSpec& tool) {
    prepare_at_random(s, choose_);
    if (one_in(4)) open_or_close_group();
    if (!s.selection.empty()) note(execute_command(s, "copy"));
    if (one_in(2)) {
      s.look_down(0.15);
    } else {
      // One of nine viewpoints, some from below the ground plane, so that faces are also met from
      // behind.
      s.model.camera = {.eye = {pick(std::array{-60., 5., 70.}), -80, pick(std::array{-30., 0., 60.})}};
    }
    note(run_request(s, tool.id));
  }

  void act() {
    using enum PointerKind;
    // The 24 numbers are weights: 8 clicks, 3 moves, 2 drags, 1 double click, 1 stray event, 4
    // typed values, 3 keys, 1 option and 1 interruption.
    const std::uint32_t action = choose_(24);
    if (action < 8) return point({Move, Down, Up});
    if (action < 11) return point({Move});
    if (action < 13) {
      // Each call picks its own target, so the drag passes through up to three places; point() may
      // skip one, and then the press or the release is missing.
      point({Move, Down});
      point({Drag});
      return point({Drag, Up});
    }
    if (action < 14) return point({Down, Up, Down, Up, DoubleClick});
    // A lone event out of its usual order, such as a release without a press.
    if (action < 15) return point({pick(std::array{Down, Up, Drag, DoubleClick, TripleClick})});
    if (action < 19) return type(pick(kEntries));
    if (action < 22) return press({.key = pick(kKeys), .released = one_in(4)});
    if (action < 23) return set_option();
    interrupt();
  }

  /// The first thing that went wrong; empty when nothing did.
  const std::string& fault() const { return fault_; }
  const std::string& story() const { return story_; }

  TestSession s;

 private:
  bool one_in(std::uint32_t count) { return choose_(count) == 0; }

  template <class Range>
  typename Range::value_type pick(const Range& range) {
    return range[choose_(static_cast<std::uint32_t>(range.size()))];
  }

  /// A corner, the middle of an edge or of a face, or a point of a coarse grid.
  Vec3 target() {
    // With edges and faces present, the three kinds are equally likely: a third edges, half of the
    // remaining two thirds faces, the rest the grid.
    const Entities& entities = s.entities();
    if (entities.edges.size() > 0 && one_in(3)) {
      const Segment edge = edge_points(entities, pick(entities.edges.ids())).value();
      // The factor is 0, 0.5 or 1, which gives one end, the middle or the other end.
      return context_to_world(s, lerp(edge.a, edge.b, 0.5 * choose_(3)));
    }
    if (entities.faces.size() > 0 && one_in(2)) {
      return context_to_world(s, mean_point(face_points(entities, pick(entities.faces.ids())).value().outer));
    }
    // From -15 to 35 in steps of 2.5 in plan, at height 0 or 5.
    return {2.5 * choose_(21) - 15, 2.5 * choose_(21) - 15, 5.0 * choose_(2)};
  }

  void point(std::initializer_list<PointerKind> kinds) {
    const Vec3 at = target();
    // A point at the eye has no direction in which to aim.
    if (distance(at, s.model.camera.eye) < 1) return;
    // Made once for the whole sequence, so a press and its release share their position and
    // modifier keys.
    PointerEvent event = s.event_at(at, {}, {one_in(8), one_in(8), one_in(8)});
    for (const PointerKind kind : kinds) {
      event.kind = kind;
      story_ += fmt::format("{} {}; ", word_of(kind), json::compact(at));
      note(tool_pointer_event(s, event));
    }
  }

  void press(const KeyEvent& event) {
    story_ += fmt::format("key {}; ", event.key);
    note(tool_key_event(s, event));
  }

  void type(std::string_view text) {
    story_ += fmt::format("type {}; ", text);
    const Model before = s.model;
    const auto view = tool_vcb(s, text);
    if (!view && s.model != before) fault_ = "a refused value changed the model";
    note(view);
  }

  void set_option() {
    const std::vector<ToolOption> options = tool_options(s);
    // Picking from an empty list would divide by zero.
    if (options.empty()) return;
    const std::string name = pick(options).name;
    story_ += fmt::format("option {}; ", name);
    // The values ignore the option's type on purpose: a refusal is fine, a fault is not.
    note(set_tool_option(s, name, pick(Json{true, false, 3, "2in", "Path", nullptr})));
  }

  /// What happens behind the tool's back.
  void interrupt() {
    if (one_in(5)) return open_or_close_group();
    const char* command = pick(std::array{"undo", "undo", "redo", "select_all", "select_none", "delete", "make_group"});
    story_ += fmt::format("{}; ", command);
    note(execute_command(s, command));
  }

  // Goes a level deeper while the open context holds groups, and closes one only where there are
  // none.
  void open_or_close_group() {
    const std::vector<InstanceId> groups = s.entities().instances.ids();
    story_ += "another context; ";
    note(groups.empty() ? execute_command(s, "close_group") : execute_command(s, "edit_group", {{"id", pick(groups)}}));
  }

  /// A step that the model check had to roll back is a fault too, and so is a view that failed.
  template <class Value>
  void note(const EngineResult<Value>& result) {
    // After a success the tool's view is built as well, so that a fault in it shows. Faults are
    // known by their wording: if either message is reworded, this must follow.
    const std::string text = result ? tool_view(s).status : result.error().message();
    if (text.contains("internal error") || text.contains("would make the model invalid")) fault_ = text;
  }

  std::mt19937 random_;
  Choose choose_ = [this](std::uint32_t bound) { return random_() % bound; };
  std::string fault_;
  std::string story_;
};

class RandomToolInput : public testing::TestWithParam<unsigned> {};

TEST_P(RandomToolInput, NeverFaultsAndLeavesTheModelValid) {
  constexpr int kActionsWithEach = 30;
  std::vector<const CommandSpec*> tools;
  for (const CommandSpec& spec : registry()) {
    if (spec.tool) tools.push_back(&spec);
  }
  // The order matters because the model carries over; shuffling by seed lets tools meet different
  // leftovers.
  std::ranges::shuffle(tools, std::mt19937(GetParam()));

  AimlessUser user(GetParam());
  for (const CommandSpec* tool : tools) {
    // The story grows through the whole test, so a failure prints only the part since this tool
    // was taken up.
    const std::size_t story_start = user.story().size();
    user.take_up(*tool);
    for (int i = 0; i < kActionsWithEach; ++i) {
      user.act();
      ASSERT_EQ(user.fault(), "") << tool->id << ": " << user.story().substr(story_start);
    }
    ASSERT_TRUE(validate_model(user.s.model)) << tool->id << ": " << user.story().substr(story_start);
    const auto reopened = load_model_file(save_model_file(user.s.model).value());
    ASSERT_TRUE(reopened && reopened->model == user.s.model) << tool->id << ": " << user.story().substr(story_start);
  }
  // Asks for more than one change per tool on average: 40 tools would need at least 41 revisions.
  EXPECT_GT(user.s.model_revision, tools.size()) << "the input no longer gets the tools to do anything";
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomToolInput, testing::Values(1u, 2u, 3u, 161u));

}  // namespace
}  // namespace qm
