#include <cmath>

#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/plan_phases.h"

// Planting beds in the ground left over, and hedges along the boundary behind them.
namespace qm::design::layout {

using enum ElementKind;

void PlanMaker::beds_and_hedges() {
  // The elements meet along long shared edges, which the difference would join one by one: grown by a hair they
  // overlap instead and merge at once.
  beds_ = split_into_strips(keep_pieces(subtract(garden_, grow(all_elements(), kHair)), 1.5, 0.6));
  add_element(Bed, beds_);
  if (brief_.privacy == Level::Low || beds_.empty()) return;
  std::vector<Line> lines;
  const std::size_t n = site_.plot.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (site_.street_edge && *site_.street_edge == i) continue;
    const Vec2 a = site_.plot[i], b = site_.plot[(i + 1) % n];
    const Vec2 d = b - a;
    const double l = length(d);
    if (!(l >= 2.0)) continue;
    const Vec2 inward = left_normal(d) / l;
    Line run;
    const auto close = [&] {
      if (run.size() >= 5) lines.push_back({run.front(), run.back()});
      run.clear();
    };
    const auto samples = static_cast<std::size_t>(std::floor(2 * l));
    for (std::size_t k = 0; k <= samples; ++k) {
      const Vec2 s = a + d * std::min(static_cast<double>(k) * 0.5 / l, 1.0) + inward * 0.5;
      if (outline_contains(beds_, s) && outline_distance(beds_, s) > 0.2)
        run.push_back(s);
      else
        close();
    }
    close();
  }
  std::vector<Shapes> bands;
  for (const Line& line : lines) {
    planting_.push_back(PlantHedge{settings_.hedge, line, settings_.hedge_height, 0.6});
    bands.push_back(stroke_polyline(line, 1.4));
  }
  hedge_band_ = outline_union(bands);
}

}  // namespace qm::design::layout
