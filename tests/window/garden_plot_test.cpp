/*
 * Drives a running program window on a virtual desktop to check how a small garden is drawn,
 * picked, edited and exported. The tests build their model with commands, then act through tool
 * pointer events, keys or typed lengths, and compare replies, listings or screenshot pixels.
 * Aiming goes through the camera that look_from stores, so look_from has to run before a model
 * point is turned into a screen position. Model coordinates are in inches while typed lengths
 * carry their own unit, hence the divisions by 2.54.
 */
#include <cmath>
#include <cstdlib>

#include <gmock/gmock.h>

#include "fixtures/running_window.h"

// A small garden drawn in the window: a plot, what stands on it, and what leaves the window of it.
namespace qm {
namespace {

using testing::HasSubstr;
using testing::Not;

/// A window of a known size, looking at the garden from aslant, with helpers that aim at points of the model.
struct GardenPlot : testing::Test {
  // Waits until the window reports the new width, so that what follows is measured at the final
  // size and not during the resize.
  GardenPlot() {
    window.call("ui.resize", {{"width", 1200}, {"height", 800}});
    window.await("/window/0", 1200);
    window.run("units", {{"length", "cm"}});
  }

  // Keeps the camera in the fixture as well as sending it to the window, because on_screen
  // projects with the kept copy. A camera changed by another route would leave that copy stale and
  // every aimed point off target.
  void look_from(const Vec3& eye, const Vec3& target) {
    camera = {{"eye", {eye.x, eye.y, eye.z}},
              {"target", {target.x, target.y, target.z}},
              {"up", {0, 0, 1}},
              {"projection", "Perspective"},
              {"fov_deg", 35},
              {"ortho_height", 400}};
    window.call("camera.set", {{"camera", camera}});
  }

  // The result is relative to the viewport. Reading a screenshot or moving the desktop's pointer
  // needs the viewport's own corner, rect[0] and rect[1], added to it.
  Vec2 on_screen(const Vec3& point) { return window.viewport_point(camera, point); }

  // Hands the event straight to the active tool in viewport coordinates, without moving the
  // desktop's pointer, and returns the tool state that the call replies with, such as what is
  // hovered.
  Json pointer(std::string_view kind, const Vec3& point) {
    const Vec2 at = on_screen(point);
    return window.call("tool.pointer", {{"x", at.x}, {"y", at.y}, {"kind", kind}});
  }

  std::string face(const Json& drawn) { return drawn.at("faces").at(0).get<std::string>(); }

  // Declared before the window, which is built from it, so it is also destroyed after it.
  VirtualDesktop desktop;
  RunningWindow window{desktop};
  // Null until look_from first runs.
  Json camera;
};

TEST_F(GardenPlot, LawnPaintedOnTheBackOfThePlotIsWhatTheExportHolds) {
  // 393.7 by 315 inches is a plot of about 10 m by 8 m.
  const Json plot = window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {393.7, 315}}});
  window.run("material_add", {{"name", "Lawn"}, {"color", "#5a8c3c"}});
  window.run("paint", {{"material", "Lawn"}, {"ids", {face(plot)}}, {"side", "back"}});
  window.run("select", {{"ids", {face(plot)}}});
  EXPECT_EQ(window.inspect("/title"), "Untitled* - Quillmere");

  const std::string path = desktop.home / "plot.glb";
  window.call("app.export", {{"path", path}});
  // The shell returns 0 only if both the cd and assimp succeed. The report goes to the test's home
  // directory, and the assertion stops here because a failed run leaves nothing worth searching.
  ASSERT_EQ(std::system(fmt::format("cd '{}' && assimp info plot.glb > report.txt 2>&1", desktop.home.path()).c_str()),
            0);
  const std::string report = desktop.home.read("report.txt");
  // The quotes are part of the match, so a longer name that merely contains the word does not
  // count.
  EXPECT_THAT(report, HasSubstr("'Lawn'"));
  EXPECT_THAT(report, Not(HasSubstr("'Default'")));
}

TEST_F(GardenPlot, ATripleClickOnAnyFaceOfAHollowBedSelectsAllOfIt) {
  const Json base = window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {120, 80}}});
  // A rectangle drawn on the ground has its front facing down, so a negative distance raises it:
  // the box stands from z = 0 to 16.
  window.run("pushpull", {{"face", face(base)}, {"distance", -16}});
  const Json inner = window.run("rectangle", {{"corner", {4, 4, 16}}, {"size", {112, 72}}});
  // Here the face looks up from the top of the box, so the same sign sinks it: the floor of the
  // hollow ends at z = 16 - 12 = 4, inside walls 4 thick.
  window.run("pushpull", {{"face", face(inner)}, {"distance", -12}});
  // 11 faces (4 outer walls, 4 inner walls, underside, rim and inner floor) and 24 edges (12 of
  // the box, 12 of the hollow).
  ASSERT_EQ(window.run("select_all")["selection"].size(), 35);
  window.run("select_none");

  look_from({-150, -300, 200}, {60, 40, 8});
  window.call("tool.start", {{"command", "select"}});
  // The first two points are the middles of the two outer walls that face the camera. The third
  // hangs just over the opening, so the line of sight runs on through it and meets the inner floor
  // near (74, 62, 4).
  for (const Vec3& wall : {Vec3{60, 0, 8}, Vec3{0, 40, 8}, Vec3{60, 40, 16.01}}) {
    pointer("triple_click", wall);
    EXPECT_EQ(window.call("model.inspect")["selection"].size(), 35);
    // Emptied each time, so that the next count of 35 can come only from the next triple click.
    window.run("select_none");
  }
  window.screenshot("hollow_bed");
}

TEST_F(GardenPlot, WhatIsDrawnOnAGroupedPlotIsPickedAndShownOverIt) {
  const Json plot = window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {393.7, 315}}});
  window.run("material_add", {{"name", "Lawn"}, {"color", "#00ff00"}});
  window.run("material_add", {{"name", "Bark"}, {"color", "#ff0000"}});
  window.run("paint", {{"material", "Lawn"}, {"ids", {face(plot)}}, {"side", "back"}});
  window.run("make_group", {{"ids", window.run("select_all")["selection"]}});
  // Drawn after the grouping, so the bed stays outside the group although it lies in the same
  // plane, z = 0, as the lawn.
  const std::string bed = face(window.run("rectangle", {{"corner", {150, 100, 0}}, {"size", {80, 60}}}));
  window.run("paint", {{"material", "Bark"}, {"ids", {bed}}, {"side", "back"}});
  window.run("select_none");

  look_from({-100, -250, 260}, {190, 130, 0});
  window.call("tool.start", {{"command", "pushpull"}});
  // Taken before any pointer event is sent, so the colours read below are not affected by
  // hovering.
  const RgbaImage picture = window.screenshot("bed_on_plot");
  const Json rect = window.inspect("/viewport/rect");
  int hits = 0, red = 0;
  // Nine points, each at least 5 inches inside the bed, which spans x 150 to 230 and y 100 to 160.
  for (const double x : {155.0, 190.0, 225.0}) {
    for (const double y : {105.0, 130.0, 155.0}) {
      const Json state = pointer("move", {x, y, 0});
      // An empty path means the face is picked at the top level and not inside the group. The id
      // in the state is a bare number, so the letter in front of the bed's id is cut off.
      hits += state["hover"] == Json{{"path", Json::array()}, {"id", {{"Face", std::stoi(bed.substr(1))}}}};
      const Vec2 at = on_screen({x, y, 0});
      const std::uint8_t* seen = picture.at(static_cast<std::size_t>(rect[0].get<double>() + at.x),
                                            static_cast<std::size_t>(rect[1].get<double>() + at.y));
      // Bark is pure red and the lawn pure green, so a lawn pixel showing through the bed fails
      // this.
      red += seen[0] > 2 * seen[1];
    }
  }
  EXPECT_EQ(hits, 9);
  EXPECT_EQ(red, 9);

  // With the lawn under the pointer, its group is marked by its box: neither the lawn nor the bed drawn on it is
  // tinted.
  window.call("tool.start", {{"command", "select"}});
  const Vec2 bed_middle = on_screen({190, 130, 0});
  const auto seen_at = [&](const RgbaImage& image, Vec2 at) {
    const std::uint8_t* pixel = image.at(static_cast<std::size_t>(rect[0].get<double>() + at.x),
                                         static_cast<std::size_t>(rect[1].get<double>() + at.y));
    return std::array{pixel[0], pixel[1], pixel[2]};
  };
  window.move_pointer({600, 20});
  const RgbaImage before = window.screenshot("plot_idle");
  const Vec2 lawn = on_screen({60, 60, 0});
  window.move_pointer({rect[0].get<double>() + lawn.x, rect[1].get<double>() + lawn.y});
  // A path of one entry means that what is hovered lies inside the group.
  wait_until("the lawn under the pointer", [&] { return window.call("tool.state")["hover"]["path"].size() == 1; });
  const RgbaImage hovered = window.screenshot("plot_hovered");
  // Compares a lawn point about 28 inches from the one under the pointer.
  EXPECT_EQ(seen_at(hovered, on_screen({80, 80, 0})), seen_at(before, on_screen({80, 80, 0})));
  EXPECT_EQ(seen_at(hovered, bed_middle), seen_at(before, bed_middle));
}

TEST_F(GardenPlot, ASectionPlaneIsSelectedDeletedAndMovedByATypedDistance) {
  const Json base = window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {120, 80}}});
  window.run("pushpull", {{"face", face(base)}, {"distance", -16}});
  window.run("section_plane", {{"point", {60, -40, 0}}, {"normal", {0, -1, 0}}});
  look_from({60, -400, 60}, {60, 40, 8});
  const auto planes = [&] { return window.run("section_planes"); };

  window.call("tool.start", {{"command", "select"}});
  pointer("down", {60, -40, 8});
  pointer("up", {60, -40, 8});
  // A selected plane is not listed among the selected geometry; that it was picked shows when
  // Delete removes it.
  EXPECT_EQ(window.call("model.inspect")["selection"].size(), 0);
  window.screenshot("plane_selected");
  window.press_keys({"Delete"});
  wait_until("the plane gone", [&] { return planes().empty(); });
  // The box is untouched: 6 faces and 12 edges.
  EXPECT_EQ(window.run("select_all")["selection"].size(), 6 + 12);

  // Dragged a little into the bed, then typed: the plane moves half a metre that way.
  window.run("section_plane", {{"point", {60, -40, 0}}, {"normal", {0, -1, 0}}});
  window.call("tool.start", {{"command", "section_plane"}});
  pointer("down", {60, -40, 8});
  pointer("drag", {60, -30, 8});
  // Typed while the button is still down: the drag gives the direction and the text the distance.
  // The release at y = -30 must not override it, so the plane ends at -40 + 19.685 = -20.315.
  window.call("vcb.input", {{"text", "50cm"}});
  pointer("up", {60, -30, 8});
  EXPECT_NEAR(planes()[0]["origin"][1].get<double>(), -40 + 50 / 2.54, 1e-6);
  window.call("tool.start", {{"command", "eraser"}});
  // Aims at the box's front wall, but the plane now stands between it and the camera, so the
  // eraser takes the plane and leaves the box whole.
  pointer("down", {60, 0, 8});
  pointer("up", {60, 0, 8});
  EXPECT_TRUE(planes().empty());
  EXPECT_EQ(window.run("select_all")["selection"].size(), 6 + 12);
}

TEST_F(GardenPlot, DimensionsAndTextsAreSelectedTaggedHiddenAndMoved) {
  window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {393.7, 315}}});
  const std::string dimensions = window.run("tag_add", {{"name", "Dimensions"}})["tag"];
  const std::string notes = window.run("tag_add", {{"name", "Notes"}})["tag"];
  window.run("tag_active", {{"tag", dimensions}});
  window.run("dimension", {{"start", {0, 0, 0}}, {"end", {393.7, 0, 0}}, {"offset", {0, -60, 0}}});
  // Back to tag 0, so that the text does not join the dimension's tag.
  window.run("tag_active", {{"tag", "t0"}});
  window.run("text", {{"text", "Pond"}, {"point", {200, 150, 0}}, {"leader", {0, 0, 40}}});
  const auto annotation = [&](int index) { return window.run("annotations")[index]; };
  // The listing gives a tag by its number.
  const auto number = [](const std::string& tag) { return std::stoi(tag.substr(1)); };
  EXPECT_EQ(annotation(0)["tag"], number(dimensions));
  EXPECT_EQ(annotation(1)["tag"], 0);

  look_from({196, -600, 420}, {196, 150, 0});
  window.call("tool.start", {{"command", "select"}});
  const auto click_at = [&](const Vec3& point) {
    pointer("down", point);
    pointer("up", point);
    return window.call("model.inspect");
  };
  // Halfway along the dimension, 393.7 / 2, and shifted by its offset of -60 in y.
  const Vec3 dimension_label{196.85, -60, 0};
  // The text's point plus its leader, 40 above the ground.
  const Vec3 text_label{200, 150, 40};
  Json state = click_at(dimension_label);
  EXPECT_EQ(state["annotations"], Json::array({"a1"}));
  EXPECT_TRUE(state["selection"].empty());
  // Sent directly because pointer() has no way to pass shift, which adds to the selection instead
  // of replacing it.
  window.call("tool.pointer",
              {{"x", on_screen(text_label).x}, {"y", on_screen(text_label).y}, {"kind", "down"}, {"shift", true}});
  EXPECT_EQ(window.call("model.inspect")["annotations"], Json::array({"a1", "a2"}));
  window.screenshot("labels_selected");

  // Entity Info's tag list puts the whole selection on a tag; hiding the tag hides the labels.
  window.run("tag_set", {{"tag", notes}});
  EXPECT_EQ(annotation(0)["tag"], number(notes));
  EXPECT_EQ(annotation(1)["tag"], number(notes));
  window.run("tag_visibility", {{"tag", notes}, {"visible", false}});
  state = click_at(dimension_label);
  // The key is left out when no label is selected, so its absence is checked and not an empty
  // list.
  EXPECT_FALSE(state.contains("annotations"));
  EXPECT_FALSE(window.run("select_all").contains("annotations"));
  window.screenshot("labels_hidden");
  // The labels must be visible again before the clicks and Select All below can reach them.
  window.run("tag_visibility", {{"tag", notes}, {"visible", true}});

  // Moved a metre along x.
  click_at(text_label);
  window.call("tool.start", {{"command", "move"}});
  pointer("down", {0, 0, 0});
  pointer("move", {50, 0, 0});
  window.call("vcb.input", {{"text", "100cm"}});
  // The typed metre replaces the 50 inches pointed at: 200 + 39.37. Only the text was selected, so
  // the dimension stays at 0.
  EXPECT_NEAR(annotation(1)["point"][0].get<double>(), 200 + 100 / 2.54, 1e-6);
  EXPECT_NEAR(annotation(0)["start"][0].get<double>(), 0, 1e-9);
  window.call("tool.start", {{"command", "select"}});

  // Select All takes the labels with the geometry, and Delete erases both.
  EXPECT_EQ(window.run("select_all")["annotations"], Json::array({"a1", "a2"}));
  window.press_keys({"Delete"});
  wait_until("all erased", [&] { return window.run("annotations").empty(); });
  EXPECT_EQ(window.run("select_all")["selection"].size(), 0);
}

TEST_F(GardenPlot, TheTrayKeepsItsPanelsInPlaceWhateverIsSelected) {
  const Json plot = window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {393.7, 315}}});
  window.run("dimension", {{"start", {0, 0, 0}}, {"end", {393.7, 0, 0}}});
  const Json rect = window.inspect("/viewport/rect");
  // The viewport's right edge, which is the column where the tray begins.
  const auto left = rect[0].get<std::size_t>() + rect[2].get<std::size_t>();
  const auto top = rect[1].get<std::size_t>();
  const auto bottom = top + rect[3].get<std::size_t>();
  // What lies below Entity Info's title and three rows.
  const auto tray_below_entity_info = [&](std::string_view name) {
    const RgbaImage picture = window.screenshot(name);
    std::vector<std::uint8_t> seen;
    for (std::size_t y = top + 150; y < bottom; ++y)
      seen.insert(seen.end(), picture.at(left, y), picture.at(picture.width, y));
    return seen;
  };
  const auto idle = tray_below_entity_info("tray_idle");
  // A face, a set of edges, a label, and a face together with a label.
  const Json selections[]{Json::array({face(plot)}), plot["edges"], Json::array({"a1"}),
                          Json::array({face(plot), "a1"})};
  for (const Json& ids : selections) {
    window.run("select", {{"ids", ids}});
    // Compared inside EXPECT_TRUE so that a failure names the selection and does not print the
    // pixel bytes.
    EXPECT_TRUE(tray_below_entity_info("tray_selection") == idle) << ids;
  }
}

}  // namespace
}  // namespace qm
