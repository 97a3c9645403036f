#include "ui/panels/plants/plant_card.h"

#include <cstddef>
#include <cstdint>

#include "json/json.h"
#include "ui/app/gui_app.h"
#include "ui/tests/fixtures/ui_harness.h"

/// Any JSON, as the plant's information or as the whole of it, gives a card or none, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  using namespace qm::ui;
  static GuiApp app;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) value = Json(std::string(text));
  for (const Json& info : {Json{{"id", "i1"}, {"plant", value}}, value}) {
    UiHarness harness([&](kit::Ui& ui) { draw_plant_card(app, ui, info); }, {300, 600});
    harness.settle();
  }
  return 0;
}
