/*
 * Drives the components panel, its dialog and the library on disk through the widgets and commands
 * that a user has, then checks the model, the selection, the status text and the undo steps that
 * result. The fixture opens a small nested document whose counts and names the panel tests rely
 * on, while the library tests build their own models and sessions around temporary folders. Where
 * a test expects a step list with exactly one entry, it proves both that the action is undone in
 * one go and that nothing before it changed the document.
 */
#include "base/file.h"
#include "base/scope_exit.h"
#include "engine/sample_model.h"
#include "engine/tool_input.h"
#include "io/native/model_file.h"
#include "model/tests/fixtures/shapes.h"
#include "ui/menus/dispatch.h"
#include "ui/panels/components/library.h"
#include "ui/panels/components/thumbnails.h"
#include "ui/tests/panel_test.h"

namespace qm::ui {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Leg is used twice inside Garden bench, the bench stands once in the root, and Empty is not
// placed at all, so the panel has to show 2, 1 and 0. The plain box brings the number of
// definitions to four.
class Components : public PanelTest {
 protected:
  Components() : PanelTest("components", {800, 700}) {
    Model document;
    leg = put_component(document, "Leg");
    bench = put_component(document, "Garden bench", {});
    put_instance(document, Owner{bench}, leg);
    put_instance(document, Owner{bench}, leg, mat4_translation({5, 0, 0}));
    placed = put_instance(document, Owner::root(), bench);
    empty = put_component(document, "Empty", {});
    put_instance(document, Owner::root(), put_definition(document, unit_box()));
    open(document);
  }

  // The address of the pixels stands for the identity of a picture: null means there is none, and
  // another address means it was drawn again.
  auto picture_of(DefinitionId id) { return component_thumbnail(app, context(), id).data(); }

  DefinitionId leg, bench, empty;
  InstanceId placed;
};

TEST_F(Components, ListsSearchesAndPurges) {
  EXPECT_TRUE(has("2 in model") && has("1 in model") && has("0 in model"));
  // Neither the leading blank nor the capitals may keep the search from finding the bench.
  fill("Search", " BENCH");
  EXPECT_TRUE(has("Garden bench") && !has("Leg"));
  choose_in_menu_of("Garden bench", "Select Instances");
  EXPECT_THAT(app.session.selection.instances, ElementsAre(placed));
  click("Purge Unused");
  // Only Empty goes. Leg has no instance in the root, but the bench uses it, so it counts as used.
  EXPECT_EQ(status(), "Purged 1 unused component(s)");
  EXPECT_EQ(steps().size(), 1);
}

TEST_F(Components, ARowDraggedIntoTheViewportIsPlacedThere) {
  const Vec2 row = widget("Leg").rect.centre();
  // This drag ends short of the viewport: it starts the placing tool but adds nothing to the
  // model.
  drag_between(row, row + Vec2{0, 300});
  EXPECT_EQ(active_tool_id(app.session), "place_component");
  EXPECT_THAT(steps(), IsEmpty());

  drag_between(row, app.viewport_rect.value().centre() + Vec2{0, 100});
  EXPECT_THAT(steps(), ElementsAre("Place Component"));
  EXPECT_TRUE(has("3 in model") && has("Place"));
  // The model is the same, but opening it still makes the panel forget what the drag left behind.
  open(model());
  EXPECT_FALSE(has("Place"));
}

TEST_F(Components, AThumbnailIsDrawnAgainExactlyWhenWhatItShowsChanges) {
  auto before = picture_of(bench);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(picture_of(empty), nullptr);
  // Compares the remembered address with the present one and then remembers the present one, so
  // each call tells only of changes since the call before.
  const auto was_redrawn = [&] { return std::exchange(before, picture_of(bench)) != picture_of(bench); };

  const Json oak = run("material_add", {{"name", "Oak"}}).at("material");
  // A material that nothing wears yet leaves the picture as it was.
  EXPECT_FALSE(was_redrawn());
  run("edit_group", {{"id", placed}});
  // Goes one level deeper, into a leg inside the bench. The paint then changes Leg's definition
  // and not the bench's own entities, yet the bench's picture must follow.
  run("edit_group", {{"id", model().definitions.at(bench).entities.instances.ids().front()}});
  run("select_all");
  run("paint", {{"material", oak}});
  EXPECT_TRUE(was_redrawn());
  run("material_edit", {{"material", oak}, {"color", "#804000"}});
  EXPECT_TRUE(was_redrawn());
}

TEST_F(Components, AllThumbnailsComeWithinAFewFramesEvenBehindOnesThatFail) {
  Model document;
  // Four definitions without geometry come first; they yield no picture and must not hold up the
  // box behind them.
  for (int i = 0; i < 4; ++i) put_component(document, "Empty", {});
  const DefinitionId last = put_component(document, "Box");
  open(document);
  frame();
  EXPECT_NE(picture_of(last), nullptr);
}

TEST_F(Components, SavesToTheLibraryAndLoadsFromItInOneStep) {
  click("Local Library");
  fill("Folder", folder / "my/library");
  click("In Model");
  choose_in_menu_of("Garden bench", "Save to Library");
  EXPECT_EQ(status(), "Saved " + folder / "my/library/Garden bench.qmo");

  open({});
  click("Local Library");
  click("Garden bench");
  EXPECT_THAT(steps(), ElementsAre("Load Component"));
  EXPECT_TRUE(model().root.empty());
  // The bench brings Leg along, since its instances refer to that definition. Neither is placed:
  // the bench only becomes what the tool will place.
  EXPECT_EQ(model().definitions.size(), 2);
  EXPECT_EQ(model().definitions.at(app.session.place_definition.value()).name, "Garden bench");
  EXPECT_EQ(active_tool_id(app.session), "place_component");
}

TEST_F(Components, TheDialogMakesAComponentAndKeepsItsFormAfterARefusal) {
  choose_action("make_component");
  EXPECT_EQ(status(), "Make Component: select the geometry to make a component of");
  select({placed});
  choose_action("make_component");
  // The proposed name carries the number of the fixture's fourth and last definition.
  EXPECT_EQ(widget("Definition").value, "Component#4");
  EXPECT_FALSE(widget("Cut opening").enabled);

  // A name of 300 characters is refused. The other fields are filled first, so the second attempt
  // starts from a form that has been edited.
  fill("Definition", std::string(300, 'x'));
  fill("Description", " Two seats ");
  choose("Glue to", "Vertical");
  click("Cut opening");
  choose("Glue to", "None");
  click("Create");
  // The refusal is shown twice, as the status and in the dialog itself.
  EXPECT_THAT(labels(kit::WidgetKind::Label), testing::Contains(status()).Times(2));
  keep_picture("make_component");

  fill("Definition", " Seating ");
  click("Create");
  EXPECT_THAT(steps(), ElementsAre("Make Component"));
  // `next_definition` holds the number given out last, so it leads to the component just made.
  const ComponentDefinition& made = model().definitions.at(DefinitionId{model().next_definition});
  EXPECT_EQ(made.name, "Seating");
  // Cut opening was ticked while Glue to was Vertical; going back to None must leave no trace of
  // it.
  EXPECT_EQ(made.behavior, Behavior{});
  EXPECT_FALSE(has("Create"));
}

TEST_F(Components, TheDialogEditsTheSelectedComponentOrElseTheChosenOne) {
  choose_action("component_options");
  EXPECT_EQ(status(), "Component Options: select a component (or choose one in the Components panel)");
  click("Leg");
  choose_action("component_options");
  EXPECT_EQ(widget("Definition").value, "Leg");
  click("Always face camera");
  key(kit::Key::Escape);
  EXPECT_FALSE(has("Apply"));

  // Leg is still the chosen row, but the selected instance takes precedence, so the dialog now
  // edits the bench.
  select({placed});
  choose_action("component_options");
  EXPECT_FALSE(has("Model axes"));
  click("Always face camera");
  click("Apply");
  EXPECT_TRUE(model().definitions.at(bench).behavior.always_face_camera);
  EXPECT_THAT(steps(), ElementsAre("Component Options"));
}

TEST_F(Components, TheWindowMenuShowsTheAttributesOfTheSelectedComponent) {
  run_menu_command(app, "component_attributes");
  settle();
  EXPECT_EQ(status(), "Component Options: select a component (or choose one in the Components panel)");
  select({placed});
  run_menu_command(app, "component_attributes");
  settle();
  EXPECT_EQ(widget("Definition").value, "Garden bench");
}

TEST(ComponentLibrary, AFileNameCannotLeaveItsFolder) {
  // The two dots and the slash each become an underscore, which gives the three at the front; no
  // path separator is left.
  EXPECT_EQ(library_file_name("../a/b:c?"), "___a_b_c_.qmo");
  EXPECT_EQ(library_file_name(" Érable-2_ "), "Érable-2_.qmo");
  EXPECT_EQ(library_file_name("  "), "Component.qmo");
  // The limit of 80 applies to the name before the extension is added.
  EXPECT_EQ(library_file_name(std::string(100, 'a')), std::string(80, 'a') + ".qmo");
}

TEST(ComponentLibrary, TheFormerFolderServesUntilThereIsOneOfOurOwn) {
  const TempFolder home;
  const char* real = std::getenv("HOME");
  // The old value is copied into a string because `setenv` may invalidate what `getenv` returned.
  // This object is destroyed before `home`, so HOME stops naming the temporary folder before that
  // goes.
  const ScopeExit restore([old = std::string(real ? real : "")] { setenv("HOME", old.c_str(), 1); });
  setenv("HOME", home.path().c_str(), 1);
  EXPECT_EQ(library_default_folder(), home / "Quillmere/Components");
  home.write("Hexdune/Components/bench.hdn", "");
  EXPECT_EQ(library_default_folder(), home / "Hexdune/Components");
  home.write("Quillmere/Components/bench.qmo", "");
  EXPECT_EQ(library_default_folder(), home / "Quillmere/Components");
}

TEST(ComponentLibrary, EveryDefinitionOfAFullDocumentComesBack) {
  const TempFolder folder;
  GuiApp app(build_sample_model().value());
  run_command(app, "dimension", {{"start", Vec3{}}, {"end", Vec3{10, 0, 0}}}).value();
  run_command(app, "section_plane", {{"point", Vec3{}}, {"normal", kUnitZ}}).value();
  run_command(app, "add_scene").value();

  for (const auto& [id, definition] : app.session.model.definitions) {
    // A fresh session for each definition keeps what was loaded earlier from hiding something that
    // a file lacks.
    Session other;
    const std::string path = save_component_to_library(app.session.model, id, folder.path()).value();
    const ComponentDefinition& loaded = other.model.definitions.at(load_library_component(other, path).value());
    EXPECT_EQ(loaded.entities.faces.size(), definition.entities.faces.size());
    EXPECT_EQ(loaded.behavior, definition.behavior);
    // Whatever the definition was in the document, it comes back as a component with a guid, and
    // loading places nothing.
    EXPECT_TRUE(!loaded.is_group && !loaded.guid.empty() && other.model.root.empty());
  }
}

TEST(ComponentLibrary, LooseGeometryIsWrappedAndOtherFilesChangeNothing) {
  const TempFolder folder;
  Model loose;
  // Saved before the box is added, so this file holds a model without any geometry.
  write_file_atomic(folder / "empty.HDN", save_model_file(loose).value()).value();
  add_box(loose.root, {0, 0, 0}, {1, 1, 1});
  write_file_atomic(folder / "oak.tree.qmo", save_model_file(loose).value()).value();
  folder.write("broken.qmo", "no archive");
  folder.write("readme.txt", "");
  // The list goes by extension, in either case, and does not look inside: the broken file is in
  // it, the text file is not.
  EXPECT_THAT(list_library_files(folder.path()),
              ElementsAre(folder / "broken.qmo", folder / "empty.HDN", folder / "oak.tree.qmo"));

  Session session;
  EXPECT_EQ(load_library_component(session, folder / "empty.HDN").error(), "the file holds no component");
  EXPECT_FALSE(load_library_component(session, folder / "broken.qmo"));
  // Both failures must leave the session untouched, without even an undo step.
  EXPECT_TRUE(session.model == Model{} && session.undo.empty());
  const DefinitionId wrapped = load_library_component(session, folder / "oak.tree.qmo").value();
  // Only the last extension is taken off to name the wrapped geometry.
  EXPECT_EQ(session.model.definitions.at(wrapped).name, "oak.tree");
}

}  // namespace
}  // namespace qm::ui
