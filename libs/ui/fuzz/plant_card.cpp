#include "ui/panels/plants/plant_card.h"

#include <cstddef>
#include <cstdint>

#include "json/json.h"
#include "ui/app/gui_app.h"
#include "ui/tests/fixtures/ui_harness.h"

/// Any JSON, as the plant's information or as the whole of it, gives a card or none, never a crash. The seeds beside
/// this file are the engine's own descriptions of placed plants and library records, and a few odd forms.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  using namespace qm::ui;
  static GuiApp app;
  static const Json none;
  static const Json* shown = &none;
  // One screen for every input: making a toolkit context costs far more than drawing a card.
  static UiHarness harness([](kit::Ui& ui) { draw_plant_card(app, ui, *shown); }, {300, 600});
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = json::parse(text);
  const Json value = parsed ? *std::move(parsed) : Json(std::string(text));
  for (const Json& info : {Json{{"id", "i1"}, {"plant", value}}, value}) {
    shown = &info;
    harness.settle();
  }
  return 0;
}
