/*
 * Gives folders, a tag, a component and an instance the same long name, then opens one panel at a
 * time and requires that none of its widgets overflow.
 */
#include "engine/sample_model.h"
#include "model/components/instances.h"
#include "model/core/tags.h"
#include "ui/tests/panel_test.h"

namespace qm::ui {
namespace {

const std::string kLong = "Reclaimed oak pergola with climbing roses along the south wall";

/// The sample, with long names deep in each tree. Gives an instance of a component to select.
InstanceId crowd(Model& model) {
  // Starts empty, so the first folder is made at the top level and each later one inside the
  // folder before it. After four passes `folder` is the innermost, which is where the tag goes.
  std::optional<TagFolderId> folder;
  for (int depth = 0; depth < 4; ++depth) folder = add_tag_folder(model.tags, kLong, folder).value();
  const TagId tag = add_tag(model.tags, kLong, {200, 60, 60}).value();
  set_tag_folder(model.tags, tag, folder).value();
  put_instance(model, Owner::root(), put_definition_chain(model, 7));

  const DefinitionId pergola = put_component(model, kLong);
  model.definitions.get_mut(pergola)->description = kLong;
  const InstanceId id = put_instance(model, Owner::root(), pergola, mat4_translation({12345, -6789, 0}));
  ComponentInstance& instance = *instance_mut(model, Owner::root(), id).value();
  instance.name = kLong;
  instance.tag = tag;
  return id;
}

TEST(TrayLayout, NoPanelIsWiderThanTheTrayHoweverLongItsNames) {
  Model model = build_sample_model().value();
  const InstanceId selected = crowd(model);
  for (const char* panel : {"entity_info", "tags", "components", "outliner", "soften_edges"}) {
    PanelApp t(panel);
    // The selected id was made in `model`, so the document is put in place before the selection
    // names it.
    replace_document(t.app.session, model);
    t.run("select", {{"ids", Json::array({selected})}});
    EXPECT_THAT(t.overflowing_widgets(panel), testing::IsEmpty()) << panel;
  }
}

}  // namespace
}  // namespace qm::ui
