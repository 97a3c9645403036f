/*
 * Lays out the icon beside the name and caption; the texture comes from the same 96-pixel icon
 * whatever `icon_size` is.
 */
#include "ui/dialogs/program_header.h"

#include "ui/icons/app_icon.h"

namespace qm::ui {

void program_header(kit::Ui& ui, double icon_size, const kit::Text& caption) {
  constexpr std::uint32_t kIconPixels = 96;
  ui.row([&](kit::Ui& row) {
    kit::image(row, ui.ctx().texture("hxd_app_icon", 0, [] { return app_icon(kIconPixels); }), {icon_size, icon_size});
    row.column([&](kit::Ui& words) {
      kit::heading(words, "Quillmere");
      kit::label(words, caption);
    });
  });
}

}  // namespace qm::ui
