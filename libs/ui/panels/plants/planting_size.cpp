/*
 * Lets the user edit a planting height and spread and turns the result into the key and text that
 * commands take. The editor keeps no size of its own: it reports one edit, and the caller passes
 * the new size in later.
 */
#include "ui/panels/plants/planting_size.h"

#include <cmath>

#include <fmt/format.h>

#include "ui/kit/kit.h"

namespace qm::ui {
namespace {

constexpr double kMinSize = 0.05;
constexpr double kMaxSize = 150;
constexpr double kSizeSpeed = 0.05;
/// An edit that moves the value by less than this (metres) is taken for no edit: the field shows two decimals.
constexpr double kLeastChange = 0.004;

double to_centimetres(double metres) { return std::round(metres * 100) / 100; }

std::optional<double> size_field(kit::Ui& ui, kit::Id key, std::string_view name, std::string_view suffix,
                                 double metres) {
  // The comparison below is with this rounded value, not with `metres`. A size of 1.234 shows as
  // 1.23, and ending an edit at 1.23 reports nothing, while 1.24 does.
  const double shown = to_centimetres(metres);
  double value = shown;
  std::optional<double> edited;
  ui.scope(key.with(name), [&](kit::Ui& scope) {
    const kit::DragValueOptions options{
        .min = kMinSize, .max = kMaxSize, .speed = kSizeSpeed, .decimals = 2, .suffix = suffix, .width = 96};
    if (kit::drag_value(scope, name, value, options).committed && std::abs(value - shown) > kLeastChange) {
      edited = value;
    }
  });
  return edited;
}

}  // namespace

std::optional<SizeEdit> planting_size_editor(kit::Ui& ui, kit::Id key, PlantSize size) {
  const auto height = size_field(ui, key, "Planting height", " m high", size.first);
  const auto spread = size_field(ui, key, "Planting spread", " m wide", size.second);
  // One edit is reported per call; should both fields end together, spread wins.
  if (spread) return SizeEdit{SizeField::Spread, *spread};
  if (height) return SizeEdit{SizeField::Height, *height};
  return std::nullopt;
}

std::string_view size_field_key(SizeField field) { return field == SizeField::Height ? "height" : "spread"; }

std::string metres_text(double metres) { return fmt::format("{}m", metres); }

}  // namespace qm::ui
