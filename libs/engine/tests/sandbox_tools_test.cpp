/*
 * Drives the terrain tools as a user would, by clicks, pointer moves, typed values and keys, and
 * checks the prompts, the name of the last undo step and the resulting surface. The tests are
 * parameterised and share the helpers of TerrainToolTest. After grid() the terrain group is open,
 * so tests that draw beside it close it first. Values are typed in the order the tool asks for
 * them, and a finished operation leaves the tool ready for the next.
 */
#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/tests/terrain_tool_test.h"
#include "engine/tool_input.h"
#include "json/json.h"
#include "model/core/model.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

struct SandboxTools : TerrainToolTest {};
QM_TOOL_SUITE(SandboxTools);

TEST_P(SandboxTools, FromScratchDrawsAGridByClicksOrTypedSizes) {
  scale_evenly();
  EXPECT_EQ(s.start("sandbox_from_scratch").status, "Click the origin of the grid (type the grid spacing first).");
  // The spacing has to be typed before the origin is clicked, as numbers typed after that click
  // are taken as the size. At 10, the 40 by 30 grid has 4 by 3 cells of two triangles, 24 faces.
  s.type("10");
  s.click({0, 0, 0});
  EXPECT_EQ(s.hover({40, 0, 0}).status, "Click to set the width and direction of the grid, or type it.");
  s.click({40, 0, 0});
  EXPECT_EQ(s.hover({40, 30, 0}).status, "Click to set the depth of the grid, or type it.");
  s.click({40, 30, 0});
  EXPECT_EQ(last_step(), "From Scratch");
  const std::size_t steps = s.undo.size();
  ASSERT_EQ(s.selection.instances.size(), 1);
  EXPECT_EQ(find_definition(s.model, open_entities(s).instances.at(*s.selection.instances.begin()).definition)
                ->entities.faces.size(),
            2 * 4 * 3);
  // After the origin, one entry of "20,20" gives both width and depth and finishes the grid,
  // adding exactly one undo step.
  s.click({0, 50, 0});
  s.type("20,20");
  EXPECT_EQ(s.undo.size(), steps + 1);
  s.click({0, 50, 0});
  EXPECT_EQ(s.type_error("1,2,3"), "type the width (or width,depth)");
  EXPECT_EQ(s.type_error("0,2"), "the grid needs a width and a depth");
}

TEST_P(SandboxTools, SmooveRaisesAHillByClicksAndByADrag) {
  grid();
  s.start("sandbox_smoove");
  // The first number is the radius; the one typed after the centre is clicked is the height.
  s.type("20");
  s.click({50, 30, 0});
  EXPECT_EQ(s.hover({50, 30, 0}).vcb_label, "Offset");
  s.click({50, 30, 0});  // seen from straight above, the height stays 0: nothing is done
  EXPECT_TRUE(s.undo.empty());
  // The centre is clicked again, because the click at height 0 ended the operation before.
  s.click({50, 30, 0});
  EXPECT_THAT(s.type("5").status, StartsWith("Click the terrain to smoove it"));
  EXPECT_EQ(last_step(), "Smoove");
  // The hill fades out over the radius of 20: full height at the centre, half of it 10 away and
  // nothing at the rim.
  EXPECT_NEAR(height_at({50, 30}), 5, 1e-9);
  EXPECT_NEAR(height_at({60, 30}), 2.5, 1e-9);
  EXPECT_NEAR(height_at({70, 30}), 0, 1e-9);
  EXPECT_THAT(s.click({500, 500, 0}).status,
              HasSubstr("(click a terrain (a group of triangles) or a face of the open group)"));
}

TEST_P(SandboxTools, StampFindsTheTerrainUnderTheSelectedFootprint) {
  grid();
  s.run("close_group");
  const InstanceId shed = box_group({{30, 20, 0}, {50, 40, 10}});
  s.selection = {.instances = {shed}};
  s.start("sandbox_stamp");
  // With an offset of 0 the pad has no slope around it, so (70, 30), 20 beyond the footprint,
  // stays at 0.
  s.type("0");
  // This point is on top of the shed, so the click hits the footprint itself and the tool keeps
  // asking for the terrain.
  EXPECT_THAT(s.click({40, 30, 10}).status, HasSubstr("(click the terrain, not the footprint)"));
  EXPECT_THAT(s.click({80, 50, 0}).status, StartsWith("Move up or down to set the height of the pad"));
  s.type("2");
  EXPECT_EQ(last_step(), "Stamp");
  // height_at reads the open group, so the terrain is opened again. It was made before the shed
  // and is the first instance.
  s.run("edit_group", {{"id", id_text(*open_entities(s).instances.ids().begin())}});
  EXPECT_NEAR(height_at({40, 30}), 2, 1e-9);
  EXPECT_NEAR(height_at({70, 30}), 0, 1e-9);
}

TEST_P(SandboxTools, StampTakesAClickedFootprintAndTheTerrainItStandsOn) {
  grid();
  s.run("close_group");
  box_group({{30, 20, 0}, {50, 40, 10}});
  // With nothing selected, the first click picks the footprint and also finds the terrain below
  // it, so the tool goes straight on to the height.
  s.selection = {};
  EXPECT_THAT(s.start("sandbox_stamp").status, StartsWith("Click the group or component to stamp"));
  EXPECT_THAT(s.click({40, 30, 10}).status, StartsWith("Move up or down to set the height of the pad"));
  s.press("Enter");
  EXPECT_EQ(last_step(), "Stamp");
}

TEST_P(SandboxTools, StampFindsTheTerrainUnderAFootprintDrawnBeforeIt) {
  // The shed comes first, so its base lies level with the terrain and ahead of it along the ray down.
  scale_evenly();
  box_group({{30, 20, 0}, {50, 40, 10}});
  terrain_grid(100, 60, 10);
  s.selection = {};
  s.start("sandbox_stamp");
  EXPECT_THAT(s.click({40, 30, 10}).status, StartsWith("Move up or down to set the height of the pad"));
  s.type("3");
  EXPECT_EQ(last_step(), "Stamp");
}

TEST_P(SandboxTools, TheToolsSayWhyAClickChangedNothingAndSubdivideASelectedFace) {
  grid();
  s.start("sandbox_smoove");
  s.type("1");
  s.click({15, 15, 0});  // the nearest corner is 7 away
  EXPECT_THAT(s.type("3").status, HasSubstr("(no terrain vertex within the radius)"));
  EXPECT_TRUE(s.undo.empty());

  // The point is off the cell's diagonals and so belongs to a single triangle. A selected face
  // does not count as something to drape, but Add Detail subdivides it.
  const FaceId picked = face_at_point(s.entities(), local(Vec3{13, 17, 0})).value();
  s.selection = {.faces = {picked}};
  s.start("sandbox_drape");
  EXPECT_THAT(s.click({13, 17, 0}).status, HasSubstr("(select the edges to drape first)"));
  EXPECT_TRUE(s.undo.empty());

  s.start("sandbox_add_detail");
  const std::size_t faces = s.entities().faces.size();
  EXPECT_THAT(s.click({13, 17, 0}).status, testing::MatchesRegex(R"(.*\([0-9]+ faces\))"));
  EXPECT_EQ(last_step(), "Add Detail");
  // A single vertex placed inside a triangle would add only two faces, so more than two shows that
  // the face was subdivided.
  EXPECT_GT(s.entities().faces.size(), faces + 2);
}

TEST_P(SandboxTools, FlipEdgeTurnsTheDiagonalUnderThePointer) {
  grid();
  const ToolView view = s.start("sandbox_flip_edge");
  EXPECT_EQ(view.status, "Click to flip the highlighted edge between two triangles.");
  // The pointer is 0.7 from the diagonal through (10, 10) and (20, 20), and 4 or more from the
  // sides of the cell.
  EXPECT_EQ(s.hover({14, 15, 0}).tooltip, "Flip Edge");
  s.click({14, 15, 0});
  EXPECT_EQ(last_step(), "Flip Edge");
  // Now the diagonal runs from (10, 20) to (20, 10).
  const std::optional<VertexId> a = find_vertex_at(s.entities(), local(Vec3{10, 20, 0}), 1e-6);
  const std::optional<VertexId> b = find_vertex_at(s.entities(), local(Vec3{20, 10, 0}), 1e-6);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(edge_between(s.entities(), *a, *b));
  // The nearest edge here is on the border at x = 0. It has a triangle on one side only, so there
  // is nothing to flip and the prompt stays.
  EXPECT_THAT(s.click({0.5, 3, 0}).status, HasSubstr("Click to flip"));
}

TEST_P(SandboxTools, AddDetailPlacesAVertexAndDrapeLaysTheSelectedEdges) {
  grid();
  s.start("sandbox_add_detail");
  // The click fixes the place in plan, and the number typed next is the height of the new vertex
  // above the flat grid.
  s.click({33, 27, 0});
  s.type("4");
  EXPECT_EQ(last_step(), "Add Detail");
  EXPECT_NEAR(height_at({33, 27}), 4, 1e-9);

  const EdgeId path = edge({-5, 5, 20}, {105, 5, 20});
  // The edges to drape come from the selection, so it is set before the tool starts; the click
  // then only names the terrain.
  s.selection = {.edges = {path}};
  s.start("sandbox_drape");
  EXPECT_THAT(s.click({50, 30, 0}).status, HasSubstr("edges draped)"));
  EXPECT_EQ(last_step(), "Drape");
}

}  // namespace
}  // namespace qm
