#pragma once

#include <optional>
#include <string>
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

/// The new value, in the frame in which the user has settled on one.
std::optional<Rgba8> picked_colour(kit::Ui& ui, std::string_view name, Rgba8 colour);
std::optional<double> slider_row(kit::Ui& grid, std::string_view label, double value,
                                 const kit::SliderOptions& options);

/// A row of a grid with a field for a text of the model. Gives what is in it when it is left with another text.
std::optional<std::string> text_row(kit::Ui& grid, std::string_view label, const std::string& text,
                                    const kit::TextFieldOptions& options = {});

/// The same for a name, around which blanks do not count. It comes trimmed, and may be empty.
std::optional<std::string> name_row(kit::Ui& grid, std::string_view label, const std::string& name,
                                    std::string_view hint = {});

/// A row of a grid that only shows a text, beside its label, dimmed.
void fact_row(kit::Ui& grid, std::string_view label, const std::string& text);

/// A row of a grid with a field that edits `text` in place, for a form that is sent as a whole.
void form_row(kit::Ui& grid, std::string_view label, std::string& text, const kit::TextFieldOptions& options = {});

/// A row of a grid whose widgets go on in further lines when the tray is narrow.
void wrapping_field(kit::Ui& grid, std::string_view label, kit::Body body);

/// A row of a grid whose widgets stand close below each other, their texts wrapping.
void stacked_field(kit::Ui& grid, std::string_view label, kit::Body body);

/// For `SliderOptions::format`.
std::string whole_percent_text(double percent);
std::string two_decimals_text(double value);

/// A finite decimal number, with or without blanks around it.
std::optional<double> parse_form_number(std::string_view text);

}  // namespace qm::ui
