// Soften Edges: each finished change of a setting is applied to the selection.

#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"

namespace qm::ui {
namespace {

constexpr double kMaxAngle = 180;

// Kept in the app's state, so the values last from one frame to the next and soften_selection can
// read them after drawing.
struct SoftenSettings {
  double angle = 20;  ///< Degrees between the normals of an edge's two faces.
  bool smooth = true;
  bool coplanar = false;
};

void soften_selection(GuiApp& app) {
  const auto& [angle, smooth, coplanar] = app.state<SoftenSettings>();
  const Outcome done =
      run_command(app, "soften_smooth", {{"angle", angle}, {"smooth", smooth}, {"soften_coplanar", coplanar}});
  // A failed command leaves the status line untouched here.
  if (!done) return;
  set_status_quiet(app, tr_args("soften.done", {{"softened", done->at("softened").get<std::size_t>()},
                                                {"hardened", done->at("hardened").get<std::size_t>()}}));
}

/// Says whether an edit has ended.
bool edit_settings(kit::Ui& ui, SoftenSettings& settings) {
  bool ended = false;
  const std::string_view angle = tr("soften.angle");
  ui.row([&](kit::Ui& row) {
    row.right([&](kit::Ui& end) {
      const kit::DragValueOptions options{.min = 0, .max = kMaxAngle, .decimals = 1, .suffix = "°", .width = 60};
      // The |= evaluates its right side every time, so each control is drawn even after another
      // has reported a change; a short-circuiting || would skip it. Field and slider edit the same
      // angle, and `committed` keeps a drag from running the command at every step.
      ended |= kit::drag_value(end, angle, settings.angle, options).committed;
    });
    ended |= kit::slider(row, angle, settings.angle, {.max = kMaxAngle, .width = kit::kFill}).committed;
  });
  ended |= kit::checkbox(ui, tr("soften.smooth"), settings.smooth).committed;
  ended |= kit::checkbox(ui, tr("soften.coplanar"), settings.coplanar).committed;
  return ended;
}

}  // namespace

void soften_edges_panel(GuiApp& app, kit::Ui& ui) {
  const std::size_t edges = app.session.selection.edges.size();
  const std::size_t faces = app.session.selection.faces.size();
  const bool any = edges + faces > 0;

  kit::label(ui, kit::Text(tr("soften.angle")).secondary());
  ui.enabled_if(any, [&](kit::Ui& controls) {
    // The settings are drawn first and `any` is tested second, so the controls also appear,
    // disabled, with nothing selected. The command waits until drawing is over because it changes
    // the model.
    if (edit_settings(controls, app.state<SoftenSettings>()) && any) after_drawing(app, soften_selection);
  });
  kit::note(ui, any ? tr_args("soften.selection", {{"edges", edges}, {"faces", faces}})
                    : std::string(tr("soften.select_first")));
}

}  // namespace qm::ui
