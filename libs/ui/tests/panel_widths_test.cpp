/*
 * Fills one document with very long names and with tag folders and components nested several
 * levels deep, then shows five panels over it in turn and expects no widget to run past the edge
 * of its tray.
 */
#include "model/core/tags.h"
#include "ui/tests/panel_test.h"

namespace qm::ui {
namespace {

TEST(ListPanels, LongNamesAndDeepTreesStayWithinTheTray) {
  const std::string name = "Reclaimed oak sleeper, weathered, along the north side of the kitchen garden";
  Model document;
  std::optional<TagFolderId> folder;
  DefinitionId definition = put_component(document, name);
  for (int depth = 0; depth < 6; ++depth) {
    folder = add_tag_folder(document.tags, fmt::format("{} {}", name, depth), folder).value();
    // The exchange makes the new component the current one and hands back the one before it, so
    // the old one is placed inside the new. After six passes `definition` is the outermost of a
    // chain six instances deep.
    const DefinitionId inner = std::exchange(definition, put_component(document, fmt::format("{} {}", name, depth)));
    put_instance(document, Owner{definition}, inner);
  }
  const TagId tag = add_tag(document.tags, name, {200, 0, 0}).value();
  set_tag_folder(document.tags, tag, folder).value();
  const InstanceId placed = put_instance(document, Owner::root(), definition);

  for (const char* panel : {"entity_info", "outliner", "components", "tags", "soften_edges"}) {
    PanelApp t(panel);
    replace_document(t.app.session, document);
    t.run("select", {{"ids", Json::array({placed})}});
    t.run("tag_set", {{"tag", tag}});
    EXPECT_THAT(t.overflowing_widgets(panel), testing::IsEmpty()) << panel;
  }
}

}  // namespace
}  // namespace qm::ui
