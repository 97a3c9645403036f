/*
 * Saves either the built-in sample house or a generated grid of boxes. For the grid,
 * `build_grid_model` calls `add_grid_box` for each cell and sets the camera at the end, once there
 * is something to frame. Both models leave through `save_and_report`.
 */
#include "cli/option_values.h"
#include "cli/saving.h"
#include "engine/sample_model.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/edit/draw.h"
#include "model/edit/push_pull.h"

namespace qm {
namespace {

constexpr const char* kUsage = R"(quillmere-cli sample [--out FILE] [--big N]

Write the built-in sample house (default sample.qmo), or with --big N an N×N grid of boxes (each a
group made with the modelling kernel; N ≤ 500) for performance work (default big-N.qmo).)";

constexpr std::uint64_t kMaxGridSide = 500;
// Model lengths are in inches. With boxes 1 m wide, this pitch leaves a gap of 0.5 m between
// neighbours.
constexpr double kGridPitch = 59.05511811023622;  // 1.5 m.

/// A metre square, and from 0.5 to 2.3 m high.
CliOutcome add_grid_box(Model& model, std::uint64_t row, std::uint64_t column) {
  // Each box gets a definition of its own instead of sharing one, so `--big 500` makes 250,000
  // definitions and as many instances.
  const DefinitionId box = QM_TRY(add_definition(model, fmt::format("Box {},{}", row, column), DefinitionKind::Group));
  Entities& entities = *QM_TRY(entities_of_mut(model, Owner{box}));
  const auto base = QM_TRY(draw_rectangle(entities, {}, kUnitX * kInchesPerMeter, kUnitY * kInchesPerMeter)).face;
  // Drawing can succeed without yielding a face, and then there is nothing to push or pull.
  if (!base) return fail(CliError("box base"));

  // A face on the ground looks down, so it rises by a negative distance.
  const double metres = 0.5 + 0.2 * ((7 * row + 13 * column) % 10);
  // Row 1, column 2 gives (7 + 26) % 10 = 3, so a height of 0.5 + 0.6 = 1.1 m and a distance of
  // about -43.3 inches.
  QM_TRY(push_pull_face(entities, *base, -metres * kInchesPerMeter));
  // The box was drawn at its definition's origin; this translation alone puts it in its cell, rows
  // along x and columns along y.
  QM_TRY(add_instance(model, Owner{}, box, mat4_translation({row * kGridPitch, column * kGridPitch, 0})));
  return {};
}

CliResult<Model> build_grid_model(std::uint64_t side) {
  Model model;
  for (std::uint64_t row = 0; row < side; ++row) {
    for (std::uint64_t column = 0; column < side; ++column) QM_TRY(add_grid_box(model, row, column));
  }
  // The camera is fitted to the extents, so the boxes must all be in place first.
  model.camera = mcp::image_camera(model, {.view = mcp::kIsoView, .zoom_extents = true});
  return model;
}

CliOutcome write_sample(const ParsedArgs& args) {
  if (!args.positionals.empty()) return usage_error("sample takes no positional arguments (use --out FILE)");
  const auto out = args.value("--out"), big = args.value("--big");
  if (!big) return save_and_report(QM_TRY(build_sample_model()), out.value_or("sample.qmo"));

  const auto side = parse_count_up_to(*big, kMaxGridSide);
  if (!side) return usage_error("--big must be a whole number 1…{}, got `{}`", kMaxGridSide, *big);
  // The default name uses the parsed number, so `--big 20` writes big-20.qmo.
  return save_and_report(QM_TRY(build_grid_model(*side)), out.value_or(fmt::format("big-{}.qmo", *side)));
}

}  // namespace

Subcommand sample_subcommand() {
  return {.name = "sample", .usage = kUsage, .value_options = {"--out", "--big"}, .run = write_sample};
}

}  // namespace qm
