#pragma once

#include <gmock/gmock.h>

#include "engine/results.h"
#include "model/tests/fixtures/placing.h"
#include "ui/tests/fixtures/panel_app.h"

namespace qm::ui {

/// For tests of a panel that share a model.
class PanelTest : public testing::Test, public PanelApp {
 protected:
  explicit PanelTest(std::string_view panel) : PanelApp(panel) {}
  PanelTest(std::string_view panel, Vec2 window) : PanelApp(panel, window) {}

  /// Makes it the document, without any history.
  void open(Model document) {
    replace_document(app.session, std::move(document));
    settle();
  }

  /// The labels of the undo steps, oldest first.
  std::vector<std::string> steps() const {
    std::vector<std::string> labels;
    for (const auto& step : app.session.undo) labels.push_back(step->label);
    return labels;
  }

  void select(const std::vector<EntityId>& ids) { run("select", {{"ids", ids}}); }

  void enter(const WidgetQuery& field, std::string_view text) {
    fill(field, text);
    key(kit::Key::Enter);
  }

  void choose_in_menu_of(const WidgetQuery& row, const std::string& entry) {
    click(row, kit::Button::Secondary);
    click({kit::WidgetKind::MenuItem, entry});
  }

  /// The labels of all widgets of one kind, in the order drawn.
  std::vector<std::string> labels(kit::WidgetKind kind) {
    std::vector<std::string> found;
    for (const kit::WidgetRecord& record : context().widgets()) {
      if (record.kind == kind) found.push_back(record.label);
    }
    return found;
  }
};

}  // namespace qm::ui
