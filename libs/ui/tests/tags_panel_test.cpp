/*
 * Drives the tags panel through its visible controls and then reads the model and the list of undo
 * steps to see what happened. The fixture opens a document with nested folders and two tags, and
 * the tests click, drag, type and use menus on rows found by their labels. Besides the result
 * itself, they check how many steps an action leaves, since a refused or abandoned action must
 * leave none.
 */
#include "engine/tool_input.h"
#include "model/core/tags.h"
#include "ui/tests/panel_test.h"

namespace qm::ui {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The starting tree is House and garden at the top, Beds inside garden, Roses inside Beds, and
// Walls in no folder. The ids are kept so that tests can still find a tag or folder after it is
// renamed or moved.
class TagsList : public PanelTest {
 protected:
  TagsList() : PanelTest("tags") {
    // The document is completed before open, so building it does not appear among the steps the
    // tests count.
    Model document;
    garden = add_tag_folder(document.tags, "garden", std::nullopt).value();
    house = add_tag_folder(document.tags, "House", std::nullopt).value();
    beds = add_tag_folder(document.tags, "Beds", garden).value();
    walls = add_tag(document.tags, "Walls", {200, 0, 0}).value();
    roses = add_tag(document.tags, "Roses", {0, 200, 0}).value();
    set_tag_folder(document.tags, roses, beds).value();
    open(document);
  }

  std::vector<std::string> rows() { return labels(kit::WidgetKind::SelectableLabel); }
  const Tag& tag(TagId id) const { return model().tags.tags.at(id); }
  const Tag& tag(std::string_view name) const { return tag(find_tag(model().tags, name).value()); }

  TagFolderId garden, house, beds;
  TagId walls, roses;
};

TEST_F(TagsList, ListsFoldersByNameBeforeTagsAndFoldsThem) {
  // "House" precedes "garden" although g comes before h, so capitals sort first. Folding garden
  // hides its whole subtree, Beds and Roses included.
  EXPECT_THAT(rows(), ElementsAre("House", "garden", "Beds", "Roses", "Untagged", "Walls"));
  click({kit::WidgetKind::CollapsingHeader, "garden"});
  EXPECT_THAT(rows(), ElementsAre("House", "garden", "Untagged", "Walls"));
  EXPECT_THAT(steps(), IsEmpty());
}

TEST_F(TagsList, TheButtonsFollowTheSelectedRow) {
  click("Untagged");
  EXPECT_FALSE(widget("Delete").enabled);
  click("Add Tag");
  // With Untagged selected the new tag goes to the top level; with Roses selected, further down,
  // it joins Roses in Beds.
  EXPECT_EQ(tag("Tag 1").folder, std::nullopt);
  click("Roses");
  click("Add Tag");
  EXPECT_EQ(tag("Tag 2").folder, beds);
  click("Add Folder");
  // Roses has left Beds, whose parent is garden, for a folder that stands at the top level.
  EXPECT_EQ(model().tags.folders.at(tag(roses).folder.value()).parent, std::nullopt);

  click("Beds");
  click("Delete");
  // Deleting a folder hands its tags to the parent: Tag 2 moves from Beds up to garden.
  EXPECT_EQ(tag("Tag 2").folder, garden);
  EXPECT_THAT(steps(), ElementsAre("Add Tag", "Add Tag", "Add Tag Folder", "Delete Tag Folder"));

  click("House");
  choose_in_menu_of("House", "Delete Folder (keep its tags)");
  click("Add Tag");
  // The selected folder has just been deleted, so the new tag must not be given its id and lands
  // at the top level.
  EXPECT_EQ(tag("Tag 3").folder, std::nullopt);
  click("Tag tool: click entities to put them on a tag");
  EXPECT_EQ(active_tool_id(app.session), "tag_tool");
}

TEST_F(TagsList, EachControlOfARowIsOneStep) {
  // A label shared by several rows means the first of them, here Roses, the first tag in the list.
  click("Hide tag");
  click("Active tag");
  choose("Line pattern Solid", "Dotted");
  // Choosing the pattern already in force must leave it as it is.
  choose("Line pattern Dotted", "Dotted");
  // Index 1 is the second folder row, garden, because House is listed before it.
  click({"Hide folder", 1});
  hover("Color by tag");
  wait(1);
  EXPECT_TRUE(has("Faces and edges in their tag's colour (a style setting)"));
  click("Color by tag");
  EXPECT_TRUE(!tag(roses).visible && tag(roses).dash == DashStyle::Dotted && model().tags.active == roses);
  EXPECT_FALSE(model().tags.folders.at(garden).visible);
  EXPECT_TRUE(model().rendering.style.color_by_tag);

  const std::size_t before = steps().size();
  click("Tag colour");
  // Roses starts as pure green. At 0.7 of the hue circle, about 252 degrees, blue outweighs green,
  // and opening the picker and sliding together add one step.
  slide(tr("colour.hue"), 0.7);
  EXPECT_GT(tag(roses).color.b, tag(roses).color.g);
  EXPECT_EQ(steps().size(), before + 1);
}

TEST_F(TagsList, RenamesOnEnterAlone) {
  double_click("Untagged");
  // Untagged cannot be renamed, so the double click opens no name field.
  EXPECT_FALSE(has("Name"));
  double_click("Walls");
  type("Fences");
  // Selecting another row drops the typed name, just as Escape does below; neither may leave a
  // step.
  click("House");
  choose_in_menu_of("Walls", "Rename");
  type("Fences");
  key(kit::Key::Escape);
  EXPECT_THAT(steps(), IsEmpty());

  for (const std::string name : {"Walls", "Beds"}) {
    double_click(name);
    // The typed text replaces the old name, and the leading space is trimmed before it is stored.
    type(" Old " + name);
    key(kit::Key::Enter);
  }
  // Untagged stays ahead of "Old Walls" although O sorts before U, so it leads the top-level tags
  // whatever their names.
  EXPECT_THAT(rows(), ElementsAre("House", "garden", "Old Beds", "Roses", "Untagged", "Old Walls"));
}

TEST_F(TagsList, MovesRowsByDraggingAndByMenuButNeverIntoThemselves) {
  // Roses lies in Beds, which lies in garden, so this drop would put garden inside itself. It is
  // ignored silently, as is moving Untagged: no status text and no step.
  drag("garden", "Roses");
  drag("Untagged", "House");
  EXPECT_EQ(status(), "");
  EXPECT_THAT(steps(), IsEmpty());
  // Dropping on a tag means dropping into that tag's folder.
  drag("Walls", "Roses");
  EXPECT_EQ(tag(walls).folder, beds);

  choose_in_menu_of("Beds", "Move to Folder");
  // The destinations leave out Beds itself and garden, where Beds already is. The order is not
  // compared, since the submenu's entries are gathered along with the menu's own.
  EXPECT_THAT(labels(kit::WidgetKind::MenuItem),
              testing::UnorderedElementsAre("Add Folder Inside", "Move to Folder", "Rename",
                                            "Delete Folder (keep its tags)", "Top level", "House"));
  click({kit::WidgetKind::MenuItem, "House"});
  EXPECT_EQ(model().tags.folders.at(beds).parent, house);
}

}  // namespace
}  // namespace qm::ui
