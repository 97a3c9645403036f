/*
 * Finds the ribbon's inline controls by name, first in the small table here and then in the garden
 * controls' table. The one control of its own is the measurements field, which edits the app's
 * typed text and hands it to the tool when Enter is pressed.
 */
#include "ui/ribbon/controls.h"

#include <algorithm>

#include "base/text.h"
#include "ui/app/gui_app.h"
#include "ui/kit/fields.h"
#include "ui/ribbon/garden_controls.h"
#include "ui/ribbon/state.h"

namespace qm::ui {
namespace {

void measurements(GuiApp& app, kit::Ui& ui, bool focus) {
  const ToolView& tool = app.tool_snapshot;
  // The hint shows the tool's current value while the field is empty, such as "Length: 5", or the
  // label alone when there is no value.
  const std::string hint = tool.vcb_value.empty() ? tool.vcb_label : tool.vcb_label + ": " + tool.vcb_value;
  const kit::TextFieldOptions options{
      .hint = hint, .width = kit::kFill, .height = ui.available().height(), .focus = focus};
  if (kit::text_field(ui, tr("ribbon.ctl.measurements"), app.vcb_text, options).entered &&
      !trim(app.vcb_text).empty()) {
    // The exchange empties the field as the action runs, so the same text is not parsed twice.
    act_from_ribbon(app, [](GuiApp& later) { parse_typed_value(later, std::exchange(later.vcb_text, {})); });
  }
}

constexpr RibbonControl kControls[]{{"measurements", 196, measurements}};

}  // namespace

const RibbonControl* find_ribbon_control(std::string_view name) {
  if (const RibbonControl* found = std::ranges::find(kControls, name, &RibbonControl::name);
      found != std::end(kControls))
    return found;
  const std::span<const RibbonControl> garden = garden_ribbon_controls();
  const auto found = std::ranges::find(garden, name, &RibbonControl::name);
  return found == garden.end() ? nullptr : &*found;
}

}  // namespace qm::ui
