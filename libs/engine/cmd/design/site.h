#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/cmd/design/design_site.h"
#include "engine/error.h"
#include "json/fwd.h"

// Reading the open model's site for design: the plot, the buildings and the house, the street side, the trees, the
// sun and the ground. Reading changes nothing.
namespace qm {
struct Model;
struct Session;
}  // namespace qm

namespace qm::design {

/// The most grid cells of 0.5 m a design works on: about 1.5 ha.
inline constexpr std::size_t kMaxSiteCells = 60'000;

/// The site within `outline` (model plan inches), in the frame the plot gives, or in `frame` when given.
Result<DesignSite, std::string> read_design_site(const Model& model, std::span<const Vec2> outline,
                                                 const std::optional<SiteFrame>& frame = std::nullopt);

/// The garden's outline as the garden commands find it, read as the design site; errors are those of `command`.
EngineResult<DesignSite> design_site(const Session& session, std::string_view command,
                                     const std::optional<SiteFrame>& frame = std::nullopt);

/// How well edge `edge` of the plot suits the street: lower is better; none for an edge under 3 m.
std::optional<double> street_edge_score(std::size_t edge, std::span<const Vec2> plot, const std::optional<Ring>& house,
                                        std::span<const Shape> beyond, const std::optional<Vec2>& address);

/// The edge with the lowest score, the first of equals.
std::optional<std::size_t> pick_street_edge(std::span<const Vec2> plot, const std::optional<Ring>& house,
                                            std::span<const Shape> beyond, const std::optional<Vec2>& address);

/// The site as `garden_site` answers it.
Json design_site_json(const DesignSite& site);

}  // namespace qm::design
