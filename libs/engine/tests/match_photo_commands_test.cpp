/*
 * Follows a matched photo from draft to stored scene. `match_photo_new` opens a draft in
 * `match_photo_edit`, new marks solve it again and move the view, and `match_photo_done` stores
 * photo, solution and camera in a scene, while cancelling drops the draft. Changing a draft leaves
 * no undo step; Done and changed settings of a stored photo do. Marks that can't be solved are no
 * failed command: the edit keeps the reason, and commands that need a solution report it. Other
 * tests cover the limit on file size, what the panel shows, and painting the photo onto faces.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/base64.h"
#include "base/tests/fixtures/temp_folder.h"
#include "engine/cmd/match_photo/match_photo.h"
#include "engine/tests/command_expectations.h"
#include "image/encode.h"
#include "io/records/values.h"
#include "model/core/face_uv.h"
#include "model/core/texture_images.h"
#include "model/topology/lookups.h"
#include "model/view/scenes.h"
#include "render/camera/view.h"

namespace qm {
namespace {

// `shade` fills all four channels, alpha included. Tests pass another shade when they need a photo
// of the same size with different bytes. Starting the product with a `size_t` keeps it from
// wrapping at 32 bits.
Bytes png_of(std::uint32_t width, std::uint32_t height, std::uint8_t shade = 128) {
  RgbaImage image{width, height, Bytes(std::size_t{4} * width * height, shade)};
  return encode_image_png(image).value();
}

/// A session that is matching a 400 × 300 photo, loaded from the file "house.jpg".
struct PhotoSession : TestSession {
  // No name is passed, so it comes from the path. Its stem turns up later in the scene "house" and
  // the material "Photo house".
  PhotoSession() {
    files["/photos/house.jpg"] = png_of(400, 300);
    run("match_photo_new", {{"path", "/photos/house.jpg"}});
  }
  // Call this only while a photo is being edited: done, cancel and `new` leave the pointer null.
  const MatchPhotoEdit& edit() const { return *match_photo_edit; }
};

TEST(MatchPhoto, ANewPhotoIsSolvedAndTheViewJumpsToIt) {
  TestSession s;
  const Camera before = s.model.camera;
  s.files["/house.jpg"] = png_of(400, 300);
  const Json state = s.run("match_photo_new", {{"path", "/house.jpg"}});
  EXPECT_EQ(state["name"], "house.jpg");
  // Null until Done, as a draft belongs to no scene yet.
  EXPECT_EQ(state["scene"], Json());
  EXPECT_EQ(state["solved"], true);
  EXPECT_EQ(state["error"], Json());
  EXPECT_EQ(state["photo"]["width_px"], 400);
  EXPECT_EQ(state["photo"]["blue"], Json());
  EXPECT_FALSE(state["photo"].contains("solution"));
  // Only red and green are marked; the third point follows from them because the axes stand at
  // right angles.
  EXPECT_EQ(state["solution"]["vanishing_points"].size(), 3u);
  // The default lines are those of a box seen from a usual camera: their view comes back.
  EXPECT_NEAR(state["solution"]["fov"].get<double>(), 40, 1e-6);
  EXPECT_TRUE(s.model.camera == s.match_photo_edit->solve->camera);
  EXPECT_FALSE(s.model.camera == before);
  EXPECT_TRUE(s.undo.empty());

  // A drag of a line end moves the view again and leaves neither an undo step nor a view to go back to.
  const std::size_t views = s.camera_history.entries.size();
  auto red = state["photo"]["red"];
  // The indexes are line, end and coordinate: this is u of the second end of the first red line,
  // moved by a hundredth of the photo's width.
  red[0][1][0] = red[0][1][0].get<double>() + 0.01;
  s.run("match_photo_set_lines", {{"red", red}});
  // Ends the test here if the moved line gives no solution, since the next check reads the solved
  // camera.
  ASSERT_TRUE(s.match_photo_edit->solve) << s.match_photo_edit->solve.error();
  EXPECT_TRUE(s.model.camera == s.match_photo_edit->solve->camera);
  EXPECT_TRUE(s.undo.empty());
  EXPECT_EQ(s.camera_history.entries.size(), views);
}

TEST(MatchPhoto, BadPhotosAndMarksAreRefusedWithNothingChanged) {
  PhotoSession s;
  const Bytes png = png_of(40, 30);
  Bytes truncated_jpeg = encode_image(RgbaImage{64, 64, Bytes(64 * 64 * 4, 90)}, ImageFormat::Jpeg).value();
  // Half the data is cut off the end, so the file still starts like a JPEG and fails inside the
  // decoder.
  truncated_jpeg.resize(truncated_jpeg.size() / 2);
  s.files["/cut.jpg"] = truncated_jpeg;
  // One MiB over the limit and all zeros. The expected message is about the size, not about an
  // unreadable image, so the size has to be checked first.
  s.files["/huge.png"] = Bytes((std::size_t{65} << 20), 0);
  // A PNG header that claims 40000 × 10 pixels.
  Bytes wide = png;
  // A PNG holds its width at byte 16, after the 8-byte signature and the length and type of the
  // first chunk. The highest byte comes first, so 0x9C40 reads as 40000; the height follows at
  // byte 20.
  wide[16] = 0, wide[17] = 0, wide[18] = 0x9C, wide[19] = 0x40;
  wide[20] = 0, wide[21] = 0, wide[22] = 0, wide[23] = 10;
  s.files["/wide.png"] = wide;

  // These are copies, compared once the whole table has run, so a row that changed a mark or the
  // view before failing would show.
  const MatchPhoto photo = s.edit().photo;
  const Camera camera = s.model.camera;
  // Photo points may lie outside the picture, but only within bounds: 100.5 is refused here, while
  // an origin at u 2.5 is accepted in another test.
  expect_refusals(
      s,
      {
          {"match_photo_new", R"({"path": "/cut.jpg"})",
           "the photo can't be read: unreadable image: JPEG: Invalid JPEG file structure: missing SOS marker"},
          {"match_photo_new", R"({"path": "/huge.png"})", "the photo is larger than 64 MiB"},
          {"match_photo_new", R"({"data": "not base64!"})", "`data` is not valid base64"},
          {"match_photo_new", R"({})", "`path` (an image file) or `data` (base64) is required"},
          {"match_photo_new", R"({"path": "/nowhere.png"})", "/nowhere.png: no such file"},
          {"match_photo_set_lines", R"({"origin": [0.5, 100.5]})",
           "`origin` must be a photo point [u, v] (0…1 from the top-left corner), got [0.5,100.5]"},
          {"match_photo_set_lines", R"({"green": [[0, 0], [1, 1], [2, 2]]})",
           "`green` must be two lines [[[u,v],[u,v]], [[u,v],[u,v]]], got [[0,0],[1,1],[2,2]]"},
          {"match_photo_set_lines", R"({"green": [[0, 0], [1, 1]]})",
           "`green` must be a photo point [u, v] (0…1 from the top-left corner), got 0"},
          {"match_photo_set_lines", R"({"horizon": 150})", "`horizon` must be a photo height v, got 150"},
          {"match_photo_set_lines", R"({"fov": 0.5})", "`fov` must be 1…120 degrees"},
          {"match_photo_set_lines", R"({"axes_turns": 4})", "`axes_turns` must be 0, 1, 2 or 3, got 4"},
          {"match_photo_set_lines", R"({"principal_point": "left"})",
           R"(`principal_point` must be "center", "vanishing_points" or [u, v])"},
          {"match_photo_set_lines", R"({"scale": {"axis": "red"}})",
           "`scale.point` must be a photo point [u, v] (0…1 from the top-left corner), got null"},
          {"match_photo_set_lines", R"({"scale": {"distance": 0}})",
           "`scale.distance` must be a positive length, got 0"},
          {"match_photo_set_lines", R"({"scale": {"axis": "red", "point": [0.5, 0.5], "length": "abc"}})",
           R"(`scale.length` must be a positive length, got "abc")"},
          {"match_photo_set_lines", R"({"scale": {"axis": "up"}})",
           R"(`scale` needs {"distance": length} or {"axis": "red"|"green"|"blue", "point": [u, v], "length": length})"},
          // The first argument is fine, the second is not: neither is kept.
          {"match_photo_set_lines", R"({"blue": null, "fov": 200})", "`fov` must be 1…120 degrees"},
          {"match_photo_settings", R"({"grid_spacing": 0.001})", "`grid_spacing` must be a positive length, got 0.001"},
          {"match_photo_settings", R"({"grid": "some"})", R"(`grid` must be "none", "ground", "walls" or "all")"},
          {"match_photo_settings", R"({"opacity": 2})", "`opacity` must be 0…1"},
      });
  // The 40000 × 10 photo is refused by the decoder or for its size, but refused.
  EXPECT_FALSE(execute_command(s, "match_photo_new", {{"path", "/wide.png"}}));
  EXPECT_TRUE(s.edit().photo == photo);
  EXPECT_TRUE(s.model.camera == camera);
  EXPECT_EQ(s.edit().name, "house.jpg");
}

/// What this process has read from files and pipes so far, in bytes.
std::uint64_t bytes_read_so_far() {
  // `rchar` is kept by Linux and counts what read calls return, so data from the page cache counts
  // too. If the file can't be opened the result is 0, and the check that the whole photo was read
  // then fails instead of passing unnoticed.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

TEST(MatchPhoto, APhotoFileIsReadUpTo64MiBAndALongerOneNotAtAll) {
  constexpr std::uint64_t kLimit = std::uint64_t{64} << 20;
  const TempFolder temp;
  TestSession s;
  s.file_reader = read_file_default;
  // 67,108,864 zero bytes are within the limit: they are read and fail only as an image. With two
  // bytes more the file is refused for its size.
  for (const auto& [size, error] :
       {std::pair{kLimit, "the photo can't be read: "}, std::pair{kLimit + 2, "the photo is larger than 64 MiB"}}) {
    // Sparse, so that only what is read costs anything.
    const std::string path = temp / std::to_string(size);
    ASSERT_EQ(::truncate(temp.write(std::to_string(size), "").c_str(), static_cast<off_t>(size)), 0);
    const std::uint64_t before = bytes_read_so_far();
    const auto refused = execute_command(s, "match_photo_new", {{"path", path}});
    const std::uint64_t read = bytes_read_so_far() - before;
    // Must stop the test, because reading `error()` on the next line needs a failed result.
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message(), testing::HasSubstr(error));
    if (size > kLimit) {
      // The counter covers the whole process, and reading it adds to it, so a little is allowed:
      // less than 1 MiB, against a file of more than 64.
      EXPECT_LT(read, 1u << 20);
    } else {
      EXPECT_GE(read, kLimit);
    }
  }
  EXPECT_FALSE(s.match_photo_edit);
}

TEST(MatchPhoto, MarksAreReadWithTheirUnitsAndWords) {
  PhotoSession s;
  // Case and surrounding spaces don't matter, and the British spelling is taken besides the
  // "center" that the error message offers.
  s.run("match_photo_set_lines", {{"principal_point", " Centre "}});
  EXPECT_TRUE(std::holds_alternative<PrincipalAtCenter>(s.edit().photo.principal_point));
  s.run("match_photo_set_lines", {{"principal_point", "AUTO"}});
  EXPECT_TRUE(std::holds_alternative<PrincipalFromVanishingPoints>(s.edit().photo.principal_point));
  // Two axes cannot find a principal point: the command succeeds and the edit says why.
  EXPECT_EQ(s.edit().solve.error(),
            "the principal point cannot be found from the vanishing points (they are collinear or at infinity)");
  // A pair of numbers fixes the point in photo coordinates, so it no longer has to be found from
  // the vanishing points.
  s.run("match_photo_set_lines", {{"principal_point", Json{0.5, 0.45}}});
  EXPECT_TRUE(s.edit().photo.principal_point == PrincipalPoint(PrincipalFixed{{0.5, 0.45}}));

  // `Z` is accepted as a word for the blue axis. Lengths are kept in inches, so "3m" becomes about
  // 118.11.
  s.run("match_photo_set_lines", {{"scale", {{"axis", "Z"}, {"point", Json{0.5, 0.2}}, {"length", "3m"}}}});
  const auto reference = std::get<PhotoReference>(s.edit().photo.scale);
  EXPECT_EQ(reference.axis, PhotoAxis::Blue);
  EXPECT_NEAR(reference.length, 3 * 39.37007874015748, 1e-9);
  // `scale` holds either a reference or a distance, and the new kind replaces the old one;
  // `std::get` throws if the wrong kind is held.
  s.run("match_photo_set_lines", {{"scale", {{"distance", "2m"}}}});
  EXPECT_NEAR(std::get<PhotoDistance>(s.edit().photo.scale).distance, 78.74015748031496, 1e-9);

  s.run("match_photo_set_lines", {{"origin", Json{2.5, -0.1}}});
  EXPECT_TRUE(s.edit().photo.origin == (Vec2{2.5, -0.1}));
  // Null removes a mark. With red gone only green is left, which is too little to solve, yet the
  // command succeeds and gives the reason in its state.
  const Json state = s.run("match_photo_set_lines", {{"red", nullptr}});
  EXPECT_EQ(state["solved"], false);
  EXPECT_EQ(state["error"], "place the vanishing lines of two axes (or of one axis and the horizon)");
  // What was a note in the state is an error here and in the next two commands, which have nothing
  // to work with until the photo is solved.
  EXPECT_EQ(s.error("match_photo_solve"),
            "Match Photo: place the vanishing lines of two axes (or of one axis and the horizon)");
  EXPECT_EQ(s.error("match_photo_done"),
            "Match Photo: the photo is not matched yet: place the vanishing lines of two "
            "axes (or of one axis and the horizon)");
  EXPECT_EQ(s.error("zoom_to_photo"), "Match Photo: the photo is not matched yet");
}

TEST(MatchPhoto, DoneKeepsThePhotoWithANewSceneUnderAFreeName) {
  struct Case {
    std::optional<std::string> name;
    std::string scene;
  };
  // With no name the scene takes the stem of the photo's file. "Garden" and "Garden 2" are taken,
  // so the second case counts on to 3. A name of nothing but spaces falls back to "Photo".
  for (const Case& c : {Case{std::nullopt, "house"}, Case{"Garden", "Garden 3"}, Case{"   ", "Photo"}}) {
    PhotoSession s;
    for (const char* taken : {"Garden", "Garden 2"}) {
      ASSERT_TRUE(insert_scene(s.model, taken, {}, std::nullopt));
    }
    // Copied because Done ends the edit that holds the solved camera.
    const Camera solved = s.edit().solve->camera;
    const Json done = s.run("match_photo_done", c.name ? Json{{"name", *c.name}} : Json::object());
    EXPECT_EQ(done["name"], c.scene);
    const Scene& scene = s.model.scenes.list.at(done["scene"].get<std::size_t>());
    ASSERT_TRUE(scene.match_photo);
    EXPECT_TRUE(scene.camera == solved);
    EXPECT_TRUE(texture_image_by_name(s.model, scene.match_photo->image));
    EXPECT_TRUE(scene.match_photo->solution);
    EXPECT_EQ(s.match_photo_edit, nullptr);
    EXPECT_THAT(s.error("match_photo_done"), testing::HasSubstr("not available"));
    // Done is one step.
    s.run("undo");
    // The two scenes inserted by hand remain; the photo's scene is gone after a single undo.
    EXPECT_EQ(s.model.scenes.list.size(), 2u);
  }
}

TEST(MatchPhoto, EditingAStoredPhotoUpdatesItsScene) {
  PhotoSession s;
  s.run("match_photo_done");
  // Turns the view away from the photo, so the edit starts from a view that isn't the scene's own.
  s.run("view_top");
  const Json state = s.run("match_photo_edit", {{"scene", 0}});
  EXPECT_EQ(state["scene"], 0);
  EXPECT_EQ(state["name"], s.model.scenes.list[0].match_photo->image);
  // Both green lines are level, at v 0.6 and 0.8, so they meet only at infinity. Two axes then
  // give no focal length, and the `fov` in the same command supplies it.
  s.run("match_photo_set_lines", {{"fov", 55}, {"green", Json{{{0.9, 0.6}, {0.6, 0.6}}, {{0.9, 0.8}, {0.6, 0.8}}}}});
  s.run("match_photo_done");
  // Done on an edit that came from a scene writes back to that scene and adds no second one.
  EXPECT_EQ(s.model.scenes.list.size(), 1u);
  EXPECT_EQ(s.model.scenes.list[0].match_photo->fov_deg, 55);
  EXPECT_TRUE(s.model.scenes.list[0].camera == s.model.scenes.list[0].match_photo->solution->camera);
}

TEST(MatchPhoto, CancelGoesBackToTheViewBeforeTheFirstPhoto) {
  TestSession s;
  s.run("view_top");
  const Camera before = s.model.camera;
  const std::string data = base64_encode(png_of(40, 30));
  s.run("match_photo_new", {{"data", data}});
  // The second photo replaces the first draft, but the view to go back to stays the one from
  // before the first. Otherwise cancelling would end at the first photo's camera.
  s.run("match_photo_new", {{"data", data}, {"name", "b.png"}});
  EXPECT_EQ(s.match_photo_edit->name, "b.png");
  EXPECT_EQ(s.run("match_photo_cancel"), Json::object());
  EXPECT_TRUE(s.model.camera == before);
  EXPECT_EQ(s.match_photo_edit, nullptr);
  // Neither photo has left anything in the model, as only drafts were opened.
  EXPECT_EQ(s.run("match_photo"), (Json{{"editing", nullptr}, {"photos", Json::array()}}));
  EXPECT_THAT(s.error("match_photo_cancel"), testing::HasSubstr("not matching a photo (Camera > Match New Photo)"));
  EXPECT_THAT(s.error("zoom_to_photo"), testing::HasSubstr("the model has no matched photos"));
}

TEST(MatchPhoto, SettingsOfAStoredPhotoAreOneStepWhenTheyChange) {
  PhotoSession s;
  // These settings go into the draft, so the undo list stays empty. The spacing is in inches: "2m"
  // is about 78.74.
  s.run("match_photo_settings", {{"grid_spacing", "2m"}, {"grid", " WALLS "}});
  EXPECT_NEAR(s.edit().photo.display.grid_spacing, 78.74015748031496, 1e-9);
  EXPECT_TRUE(s.undo.empty());
  s.run("match_photo_done");
  const std::size_t steps = s.undo.size();
  // Two settings in one command make one step. The grid isn't mentioned and still reads "walls",
  // so Done carried the draft's settings over.
  const Json display = s.run("match_photo_settings", {{"opacity", 0.5}, {"show_model", false}});
  EXPECT_EQ(display["grid"], "walls");
  EXPECT_EQ(display["show_model"], false);
  EXPECT_EQ(s.undo.size(), steps + 1);
  // The opacity is already 0.5, and a command that changes nothing must not add an empty step.
  s.run("match_photo_settings", {{"opacity", 0.5}});
  EXPECT_EQ(s.undo.size(), steps + 1);

  const Json listing = s.run("match_photo");
  ASSERT_EQ(listing["photos"].size(), 1u);
  EXPECT_EQ(listing["photos"][0]["width"], 400);
  EXPECT_EQ(listing["photos"][0]["solved"], true);
  EXPECT_EQ(listing["photos"][0]["display"]["opacity"], 0.5);
}

TEST(MatchPhoto, ZoomToAnUnsolvedPhotoGoesToItsScene) {
  PhotoSession s;
  s.run("match_photo_done");
  // Takes the solution out of the model directly. The scene's own camera is then the only view
  // left for the zoom to go to.
  s.model.scenes.list[0].match_photo->solution.reset();
  s.run("add_scene", {{"name", "Other"}});
  s.run("view_top");
  EXPECT_TRUE(s.run("zoom_to_photo", {{"scene", "house"}}) == camera_to_json(s.model.scenes.list[0].camera));
  EXPECT_EQ(s.model.scenes.selected, 0u);
  // Scene 1 exists but has no photo, 7 is past the end, 0.5 is a number but not an index, and true
  // is neither a number nor a name.
  expect_refusals(s, {{"zoom_to_photo", R"({"scene": 1})", "that scene has no matched photo"},
                      {"zoom_to_photo", R"({"scene": 7})", "no such scene with a matched photo"},
                      {"zoom_to_photo", R"({"scene": 0.5})", "no such scene with a matched photo"},
                      {"zoom_to_photo", R"({"scene": true})", "`scene` must be an index or a name, got true"}});
}

TEST(MatchPhoto, ANewDocumentDropsTheEdit) {
  PhotoSession s;
  // A draft left open here would outlive the document it was started in.
  s.run("new");
  EXPECT_EQ(s.match_photo_edit, nullptr);
}

TEST(MatchPhoto, SameViewComparesDirectionsEyesAndUprights) {
  const Camera camera{.eye = {-300, -400, 200}, .target = {0, 0, 0}};
  EXPECT_TRUE(same_view(camera, camera));
  Camera moved = camera;
  // Eye and target shift together, so the direction is the same and only the eye differs. The two
  // are about 538.5 apart, which makes the shift about 0.0011: even two millionths of the distance
  // count as another view.
  moved.eye.x += 2e-6 * length(camera.target - camera.eye);
  moved.target = camera.target + (moved.eye - camera.eye);
  EXPECT_FALSE(same_view(camera, moved));
  Camera upside_down = camera;
  upside_down.up = -camera.up;
  EXPECT_TRUE(same_view(camera, upside_down));
  Camera closer = camera;
  // The target moves halfway towards the eye on the same line of sight. The picture stays the
  // same, so the distance to the target must not count.
  closer.target = camera.eye + (camera.target - camera.eye) * 0.5;
  EXPECT_TRUE(same_view(camera, closer));
}

TEST(MatchPhoto, TheStoredPhotoShowsWhileTheViewIsItsCamera) {
  PhotoSession s;
  const auto draft = match_photo_panel_state(s);
  ASSERT_TRUE(draft);
  EXPECT_TRUE(draft->from_draft);
  // The key comes from the image, and Done keeps it the same, so the panel's texture still fits
  // when the draft becomes a stored photo.
  EXPECT_EQ(draft->texture_key, photo_texture_key(*s.edit().image));
  s.run("match_photo_done");
  const auto stored = match_photo_panel_state(s);
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->from_draft);
  EXPECT_EQ(stored->texture_key, draft->texture_key);
  // Any photo shown now would not line up with the model, so the panel gets none.
  s.run("orbit", {{"yaw", 10}});
  EXPECT_FALSE(match_photo_panel_state(s));

  // Another document whose photo has the same name shows its own photo.
  TestSession other;
  // Path, name and size match the first photo and only the shade differs. The keys must differ as
  // well, or a texture kept under the key could show one document's photo in the other.
  other.files["/photos/house.jpg"] = png_of(400, 300, 30);
  other.run("match_photo_new", {{"path", "/photos/house.jpg"}});
  other.run("match_photo_done");
  const auto shown = match_photo_panel_state(other);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->image_name, stored->image_name);
  EXPECT_NE(shown->texture_key, stored->texture_key);
}

TEST(MatchPhoto, AStoredPhotoWithoutItsImageStillListsAndZooms) {
  PhotoSession s;
  s.run("match_photo_done");
  // Removes the pixels but keeps the scene's record of the photo. Listing, zooming and solving
  // must do with that record; code that uses the edit's image has to expect null.
  s.model.texture_images = {};
  EXPECT_EQ(s.run("match_photo")["photos"].size(), 1u);
  s.run("zoom_to_photo");
  const Json state = s.run("match_photo_edit");
  EXPECT_EQ(state["solved"], true);
  EXPECT_FALSE(s.edit().image);
}

/// A square face across the photo camera's view, at the depth of its target.
FaceId face_across_view(TestSession& s, const Camera& camera, double half) {
  // The corners go from lower left round to upper left, counter-clockwise for the camera, so the
  // front of the face looks at it. `half` is half a side: 40 gives a square of 80 × 80.
  const CameraFrame frame = camera_basis(camera);
  const Vec3& c = camera.target;
  return s.face({c - frame.right * half - frame.up * half, c + frame.right * half - frame.up * half,
                 c + frame.right * half + frame.up * half, c - frame.right * half + frame.up * half});
}

TEST(MatchPhoto, ProjectedTexturesPutEachCornerOnItsPhotoPoint) {
  PhotoSession s;
  const PhotoSolve solve = *s.edit().solve;
  const FaceId face = face_across_view(s, solve.camera, 40);
  // No `ids` are given and nothing is selected, so there is no face to paint.
  EXPECT_EQ(s.error("match_photo_project_textures"),
            "invalid parameters for `match_photo_project_textures`: select "
            "the faces to project the photo onto");
  const Json painted = s.run("match_photo_project_textures", {{"ids", Json{face}}});
  EXPECT_EQ(painted["faces"], 1);
  const MaterialId material = s.id<MaterialId>(painted["material"]);
  const Material& photo_material = s.model.materials.materials.at(material);
  EXPECT_EQ(photo_material.name, "Photo house");
  ASSERT_TRUE(photo_material.texture);
  // The texture's width is the photo's aspect ratio, 400 / 300 or about 1.333, which goes with a
  // photo height of 1 in the checks below.
  EXPECT_NEAR(photo_material.texture->width, 400.0 / 300, 1e-12);
  // The photo was stored for the material; Done finds the same bytes under the same name.
  EXPECT_TRUE(texture_image_by_name(s.model, photo_material.texture->image));

  const double aspect = 400.0 / 300;
  const UvMap map = face_uv(s.entities(), face, FaceSide::Front).value();
  const FacePoints corners = face_points(s.entities(), face).value();
  // The face is parallel to the photo's plane, so one origin and two vectors can fit all four
  // corners exactly; on a tilted face perspective would prevent that. Photo v runs down and
  // texture v runs up, so the photo point (0.5, 0.25) belongs at about 0.667 across and 0.75 up.
  for (const Vec3& corner : corners.outer) {
    const Vec2 photo = project_to_photo(solve.principal, solve.focal, solve.camera, corner, aspect).value();
    EXPECT_NEAR(dot(corner - map.origin, map.u), photo.x * aspect, 1e-6);
    EXPECT_NEAR(dot(corner - map.origin, map.v), 1 - photo.y, 1e-6);
  }

  // Again from the same photo: the same material.
  EXPECT_EQ(s.run("match_photo_project_textures", {{"ids", Json{face}}})["material"], painted["material"]);
  s.run("match_photo_done");
  // The photo now comes from the stored scene instead of the draft. Finding the same material
  // again keeps repeated projections from piling up copies.
  EXPECT_EQ(s.run("match_photo_project_textures", {{"ids", Json{face}}, {"scene", 0}})["material"],
            painted["material"]);
}

TEST(MatchPhoto, AnotherPhotoOfTheSameStemGetsAMaterialOfItsOwn) {
  PhotoSession s;
  const FaceId face = face_across_view(s, s.edit().solve->camera, 40);
  const Json first = s.run("match_photo_project_textures", {{"ids", Json{face}}});
  // Both files have the stem "house" but different pixels, so the first material can't be reused
  // and the new one takes the next free name.
  s.files["/other/house.png"] = png_of(400, 300, 20);
  s.run("match_photo_new", {{"path", "/other/house.png"}});
  const Json second = s.run("match_photo_project_textures", {{"ids", Json{face}}});
  EXPECT_NE(second["material"], first["material"]);
  EXPECT_EQ(s.model.materials.materials.at(s.id<MaterialId>(second["material"])).name, "Photo house 2");
  // The face now carries the second material, but the first must keep its own image, as other
  // faces may still use it.
  const Material& kept = s.model.materials.materials.at(s.id<MaterialId>(first["material"]));
  EXPECT_NE(kept.texture->image, s.model.materials.materials.at(s.id<MaterialId>(second["material"])).texture->image);
}

TEST(MatchPhoto, FacesBehindTheCameraAreNotPainted) {
  PhotoSession s;
  Camera behind = s.edit().solve->camera;
  // Mirrors the target through the eye: with the eye at 0 and the target at 10 it would land on
  // -10. The face built around it is as far away as a visible one, but straight behind.
  behind.target = behind.eye - (behind.target - behind.eye);
  const FaceId face = face_across_view(s, behind, 40);
  const std::size_t materials = s.model.materials.materials.size();
  EXPECT_EQ(s.error("match_photo_project_textures", {{"ids", Json{face}}}),
            "Match Photo: none of the faces is in front of the photo's camera");
  // The refusal leaves neither a material nor a stored copy of the photo in the model.
  EXPECT_EQ(s.model.materials.materials.size(), materials);
  EXPECT_TRUE(s.model.texture_images.empty());
}

}  // namespace
}  // namespace qm
