#pragma once

#include <optional>
#include <string_view>

#include "json/json.h"
#include "ui/kit/fields.h"

namespace qm::ui {

struct GuiApp;

/// Controls for the settings that one command takes. Each shows the model's value and, when an edit is over, has the
/// command run with that one argument.
class SettingControls {
 public:
  /// `fixed` is sent with every change, as {"material": "m3"}.
  SettingControls(GuiApp& app, std::string_view command, Json fixed = Json::object());

  /// Controls for the members of the argument `key`, which is an object.
  SettingControls within(std::string_view key) const;

  void send(std::string_view key, Json value) const;
  void send(const Json& changes) const;

  kit::Response checkbox(kit::Ui& ui, std::string_view label, std::string_view key, bool value) const;
  void colour(kit::Ui& ui, std::string_view name, std::string_view key, Rgba8 value) const;
  void number(kit::Ui& ui, std::string_view name, std::string_view key, double value,
              const kit::DragValueOptions& options) const;
  void whole_number(kit::Ui& ui, std::string_view name, std::string_view key, int value,
                    const kit::DragValueOptions& options) const;

  /// Each is a whole row of a grid.
  void slider_row(kit::Ui& grid, std::string_view label, std::string_view key, double value,
                  const kit::SliderOptions& options) const;
  void whole_slider_row(kit::Ui& grid, std::string_view label, std::string_view key, int value,
                        const kit::SliderOptions& options) const;

 private:
  GuiApp* app_;
  std::string_view command_;
  Json fixed_;
  Json::json_pointer path_;
};

/// The new colour, in the frame in which the user has settled on one.
std::optional<Rgba8> picked_colour(kit::Ui& ui, std::string_view name, Rgba8 colour);

}  // namespace qm::ui
