/*
 * Turns a species and its current look into a mesh in two stages. First `frame_of` derives one set
 * of clamped sizes and a hash of the species id, and the wood, crown and symbol functions append
 * polygons and lines to a shared `PlantSketch`. Then `build_plant_mesh` walks the sketch, picks a
 * material for each polygon from its slot and the look, and leaves out those that get none. The
 * position of a polygon in the sketch feeds the choice of flowering faces, so the order and number
 * of appended polygons affect the result as well as the shapes do.
 */
#include "model/garden/plant_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "base/hash.h"
#include "geom/polygon.h"
#include "model/garden/plant_library.h"

namespace qm {
namespace {

/// Which part of the plant a polygon is, and so how it is painted.
enum class Slot : std::uint8_t { Leaf, Crown, Blossom, Bark, Symbol };

struct Polygon {
  std::vector<Vec3> points;
  Slot slot;
};

struct Line {
  Vec3 a;
  Vec3 b;
};

/// A profile point of a lathe: height and radius.
struct Ring {
  double z;
  double r;
};

constexpr double kNormalMin = 1e-6;
// A lathe ring no wider than this counts as a single point on the axis.
constexpr double kAxisRadius = 1e-9;
constexpr double kLineMin = 0.01;
// The symbol's disc lies a little above the ground at height 0 and its lines lie higher still, so
// neither shares a plane with what is under it.
constexpr double kSymbolZ = 0.4;
constexpr double kSymbolLineZ = 0.6;

// Keeps the top 53 bits, which a double holds exactly, so the result is at least 0 and stays below
// 1.
double unit(std::uint64_t x) { return static_cast<double>(splitmix64(x) >> 11) * 0x1p-53; }

Vec3 horizontal(double angle) { return {std::cos(angle), std::sin(angle), 0}; }

Vec3 at(const Vec3& axis_direction, double scale, double z) {
  return {axis_direction.x * scale, axis_direction.y * scale, z};
}

/// The generator's two lists, and the primitives that add to them.
class PlantSketch {
 public:
  std::vector<Polygon> polygons;
  std::vector<Line> lines;

  // Silently drops a polygon with too few points, a non-finite point or next to no area, so the
  // shape builders may pass collapsed faces. The negated comparison also rejects a NaN length.
  void polygon(std::vector<Vec3> points, Slot slot) {
    if (points.size() < 3 || !all_finite(points)) return;
    if (!(length(polygon_area_vector(points)) >= kNormalMin)) return;
    polygons.push_back({std::move(points), slot});
  }

  // Builds a closed three-sided bar between two points; `radius` is the distance from the axis to
  // its corners. Ends that coincide add nothing.
  void prism(const Vec3& start, const Vec3& end, Slot slot, double radius) {
    const Vec3 axis = end - start;
    const double size = length(axis);
    if (!(size >= 1e-12) || !std::isfinite(size)) return;
    const Vec3 direction = axis / size;
    const Vec3 magnitude = component_abs(direction);
    // The world axis least aligned with the bar is chosen, so the cross product stays well away
    // from zero. For a vertical bar, direction (0, 0, 1), that is x, which gives p = (0, 1, 0) and
    // q = (-1, 0, 0).
    const Vec3 across = magnitude.x <= magnitude.y && magnitude.x <= magnitude.z ? Vec3{1, 0, 0}
                        : magnitude.y <= magnitude.z                             ? Vec3{0, 1, 0}
                                                                                 : Vec3{0, 0, 1};
    const auto p = vec3_normalize_checked(cross(direction, across));
    if (!p) return;
    const Vec3 q = cross(direction, *p);
    std::array<Vec3, 3> offsets;
    for (int k = 0; k < 3; ++k) {
      const double theta = kTau * k / 3;
      offsets[k] = (*p * std::cos(theta) + q * std::sin(theta)) * radius;
    }
    for (int k = 0; k < 3; ++k) {
      const Vec3& o0 = offsets[k];
      const Vec3& o1 = offsets[(k + 1) % 3];
      polygon({start + o0, start + o1, end + o1, end + o0}, slot);
    }
    // The start cap runs 0, 2, 1 and the end cap 0, 1, 2, so that both face away from the bar, as
    // the sides do.
    polygon({start + offsets[0], start + offsets[2], start + offsets[1]}, slot);
    polygon({end + offsets[0], end + offsets[1], end + offsets[2]}, slot);
  }

  // Sweeps the profile round a vertical axis, one band of faces for each pair of neighbouring
  // rings. The profile must run from bottom to top for the faces to point outwards. Two rings at
  // one height make a flat cap, as {0, 0}, {0, t} does under the trunk, so a profile that starts
  // and ends at radius 0 is closed.
  void lathe(std::span<const Ring> profile, int sectors, Slot slot, Vec2 axis, double start) {
    const auto point = [&](const Ring& ring, double angle) {
      return Vec3{axis.x + ring.r * std::cos(angle), axis.y + ring.r * std::sin(angle), ring.z};
    };
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
      const Ring& lower = profile[i];
      const Ring& upper = profile[i + 1];
      for (int k = 0; k < sectors; ++k) {
        const double a0 = start + kTau * k / sectors;
        const double a1 = start + kTau * (k + 1) / sectors;
        // At a ring on the axis two corners of the quad would coincide, so a triangle is added
        // instead. If both rings are on the axis the triangle has no area and `polygon` drops it.
        if (lower.r <= kAxisRadius) {
          polygon({point(lower, a0), point(upper, a1), point(upper, a0)}, slot);
        } else if (upper.r <= kAxisRadius) {
          polygon({point(lower, a0), point(lower, a1), point(upper, a0)}, slot);
        } else {
          polygon({point(lower, a0), point(lower, a1), point(upper, a1), point(upper, a0)}, slot);
        }
      }
    }
  }

  void ellipsoid(int sectors, int rings, Slot slot, Vec2 axis, double centre, double radius, double half_height,
                 double start) {
    std::vector<Ring> profile;
    for (int i = 0; i <= rings; ++i) {
      const double angle = kPi * i / rings;
      // The poles are set to exactly 0, since the sine of a rounded pi is not quite zero.
      const double r = i == 0 || i == rings ? 0.0 : radius * std::sin(angle);
      profile.push_back({centre - half_height * std::cos(angle), r});
    }
    lathe(profile, sectors, slot, axis, start);
  }

  void line(const Vec3& a, const Vec3& b) {
    if (is_finite(a) && is_finite(b) && distance(a, b) > kLineMin) lines.push_back({a, b});
  }

  void line_loop(std::span<const Vec3> points) {
    for (std::size_t i = 0; i < points.size(); ++i) line(points[i], points[(i + 1) % points.size()]);
  }

  /// A regular loop of `count` points about the plant's axis.
  void ring_loop(int count, double radius, double start, double z) {
    std::vector<Vec3> points;
    for (int k = 0; k < count; ++k) points.push_back(at(horizontal(start + kTau * k / count), radius, z));
    line_loop(points);
  }

  /// Lines out from the axis, between two radii.
  void spokes(int count, double inner, double outer, double start) {
    for (int i = 0; i < count; ++i) {
      const Vec3 d = horizontal(start + kTau * i / count);
      line(at(d, inner, kSymbolLineZ), at(d, outer, kSymbolLineZ));
    }
  }

  // Adds twenty flat triangular blades that lean out from near the axis. Each turns about 2.4
  // radians on from the last, which spreads them round the plant. Its reach is 0.35 to 1 times
  // `reach_factor * radius` and its top 0.75 to 1 times the height. The keys 13 * i + 5 and 13 * i
  // + 6 never coincide, so reach and top vary independently.
  void grass_blades(std::uint64_t hash, double height, double radius, double start, double reach_factor) {
    // Half the width of a blade's foot; the floor of 0.2 keeps the blades of a very small plant
    // from becoming slivers.
    const double e = std::max(0.07 * radius, 0.2);
    for (std::uint64_t i = 0; i < 20; ++i) {
      const double theta = start + 2.399963229728653 * static_cast<double>(i);
      const double reach = (0.35 + 0.65 * unit(hash ^ (13 * i + 5))) * reach_factor * radius;
      const double top = (0.75 + 0.25 * unit(hash ^ (13 * i + 6))) * height;
      const double c = std::cos(theta);
      const double s = std::sin(theta);
      polygon({{0.1 * radius * c + e * s, 0.1 * radius * s - e * c, 0},
               {0.1 * radius * c - e * s, 0.1 * radius * s + e * c, 0},
               {reach * c, reach * s, top}},
              Slot::Leaf);
      // Every second blade carries a wider plume at its tip. It ends at 1.08 times the blade's
      // top, so a grass can stand up to 8% above its nominal height.
      if (i % 2 == 0) {
        polygon({{0.82 * reach * c + 1.6 * e * s, 0.82 * reach * s - 1.6 * e * c, 0.8 * top},
                 {0.82 * reach * c - 1.6 * e * s, 0.82 * reach * s + 1.6 * e * c, 0.8 * top},
                 {1.04 * reach * c, 1.04 * reach * s, 1.08 * top}},
                Slot::Blossom);
      }
    }
  }
};

/// The sizes that the whole plant is measured by.
struct Frame {
  std::uint64_t hash;
  double rho;  ///< Start angle.
  double H;    ///< Height.
  double R;    ///< Crown radius.
  double v;    ///< Crown base.
  double t;    ///< Trunk radius.
  double S;    ///< Crown height.
  double b;    ///< Where the stems of a multistem plant branch.
};

// Clamps the sizes once, so the builders can rely on finite, positive values. A height of 240 and
// a spread of 180, for example, give R = 90 and t = 3.6 + 2.7 = 6.3.
Frame frame_of(const PlantRecord& species, const PlantAppearance& look) {
  Frame f{};
  f.hash = fnv1a_64(species.id);
  f.rho = kTau * unit(f.hash);
  // The finite test has to come first, because `std::clamp` passes NaN through; infinity also ends
  // up at the smallest size, not the largest.
  f.H = std::isfinite(look.height) ? std::clamp(look.height, 1.0, 10000.0) : 1.0;
  f.R = std::isfinite(look.spread) ? std::clamp(look.spread / 2, 0.5, 5000.0) : 0.5;
  // Zero stands both for plants other than trees and for tree habits without a crown base
  // fraction; `add_wood` then leaves out the trunk.
  f.v = species.type == PlantType::Tree ? f.H * tree_crown_base_fraction(species.habit).value_or(0) : 0;
  f.t = std::clamp(0.015 * f.H + 0.03 * f.R, 0.3, 60.0);
  f.S = std::max(f.H - f.v, 0.05 * f.H);
  f.b = species.type == PlantType::Tree ? 0.35 * f.H : 0.15 * f.H;
  return f;
}

// Adds the trunk and the stems of multistem plants whatever the season, but the finer branches
// just for a plant without leaves.
void add_wood(PlantSketch& sketch, const PlantRecord& species, const PlantAppearance& look, const Frame& f) {
  const bool tree = species.type == PlantType::Tree;
  const bool multistem = species.habit == PlantHabit::Multistem;
  const double H = f.H, R = f.R, v = f.v, t = f.t;
  if (tree && v > 0) {
    // The trunk reaches 15% into the crown, so no gap shows between them; under a weeping crown it
    // stops at the crown base.
    const double top = species.habit == PlantHabit::Weeping ? v : v + 0.15 * (H - v);
    const std::array<Ring, 4> trunk{{{0, 0}, {0, t}, {top, 0.7 * t}, {top, 0}}};
    sketch.lathe(trunk, 6, Slot::Bark, {}, f.rho);
  }
  if (multistem) {
    const double radius = std::max(0.5 * t, 0.2);
    for (int k = 0; k < 3; ++k) {
      const Vec3 d = horizontal(f.rho + kTau * k / 3);
      // Each stem starts at a height equal to its own radius, so the slanted foot does not dip
      // below the ground. It uses the same three directions as the multistem crowns in `add_crown`
      // and ends inside the matching one.
      sketch.prism(at(d, 0.08 * R, radius), at(d, 0.4 * R, f.b + 0.2 * (H - f.b)), Slot::Bark, radius);
    }
  }
  if (look.leaves) return;
  const double w = std::max(0.012 * H, 0.15);
  if (species.habit == PlantHabit::Box) {
    for (const double x : {-0.5 * R, 0.0, 0.5 * R}) {
      for (const double y : {-0.3 * R, 0.3 * R}) sketch.prism({x, y, w}, {1.1 * x, 1.1 * y, H}, Slot::Bark, w);
    }
  } else if (!tree || multistem) {
    for (int k = 0; k < 7; ++k) {
      const Vec3 d = horizontal(f.rho + kTau * k / 7);
      sketch.prism(at(d, 0.12 * R, w), at(d, 0.7 * R, 0.9 * H), Slot::Bark, w);
    }
  } else {
    for (int k = 0; k < 5; ++k) {
      const Vec3 d = horizontal(f.rho + kTau * k / 5);
      sketch.prism({0, 0, v}, at(d, 0.7 * R, v + 0.65 * (H - v)), Slot::Bark, 0.45 * t);
    }
    sketch.prism({0, 0, v}, {0, 0, 0.95 * H}, Slot::Bark, 0.5 * t);
  }
}

// Adds five stems with a blossom each, placed by three separate hash keys per stem: 1, 2, 3 for
// the first, 8, 9, 10 for the second.
void add_flower_stems(PlantSketch& sketch, const Frame& f) {
  const double H = f.H, R = f.R;
  for (std::uint64_t j = 0; j < 5; ++j) {
    const std::uint64_t n = 3 + 7 * j;
    // The square root spreads the stems evenly over the area of the disc; the plain draw would
    // crowd them at the centre. A draw of 0.25 lands halfway out to the limit of 0.45 R.
    const double r = std::sqrt(unit(f.hash ^ (n - 1))) * 0.45 * R;
    const double grow = 0.8 + 0.2 * unit(f.hash ^ n);
    const double phi = f.rho + kTau * unit(f.hash ^ (n - 2));
    const Vec2 p{r * std::cos(phi), r * std::sin(phi)};
    // With `grow` at 1 the stem ends at 0.74 H, inside a blossom that spans 0.68 H to H. At 0.8 it
    // ends at 0.572 H, still above its start at 0.3 H.
    sketch.prism({p.x, p.y, 0.3 * H}, {p.x, p.y, 0.84 * grow * H - 0.1 * H}, Slot::Leaf, std::max(0.03 * R, 0.15));
    sketch.ellipsoid(5, 3, Slot::Blossom, p, 0.84 * grow * H, std::max(0.12 * R, 0.4), std::max(0.16 * grow * H, 0.4),
                     f.rho);
  }
}

// Chooses the crown by habit; the plant type matters just for the upright habit. Crown faces are
// added even for a bare plant, as `build_plant_mesh` decides which of them appear.
void add_crown(PlantSketch& sketch, const PlantRecord& species, const Frame& f) {
  const double H = f.H, R = f.R, v = f.v, S = f.S, rho = f.rho;
  const auto lathe = [&](std::initializer_list<Ring> profile, int sectors, double start) {
    sketch.lathe(std::vector<Ring>(profile), sectors, Slot::Crown, {}, start);
  };
  switch (species.habit) {
    case PlantHabit::Round:
    case PlantHabit::Oval:
    case PlantHabit::Spreading: sketch.ellipsoid(8, 5, Slot::Crown, {}, v + S / 2, R, S / 2, rho); break;
    // Two overlapping tiers: the lower ends at 0.8 S above the crown base and the upper starts at
    // 0.42 S. The turn of 0.39 is about half of one of the eight sectors, so the edges of one tier
    // fall between those of the other.
    case PlantHabit::Conical:
      lathe({{v, 0}, {v, R}, {v + 0.8 * S, 0}}, 8, rho);
      lathe({{v + 0.42 * S, 0}, {v + 0.42 * S, 0.72 * R}, {H, 0}}, 8, rho + 0.39);
      break;
    case PlantHabit::Columnar: sketch.ellipsoid(8, 6, Slot::Crown, {}, v + S / 2, R, S / 2, rho); break;
    // The heights are fractions of the whole plant, not of the crown, so the foliage hangs to 0.2
    // H wherever the crown base lies. The first ring is off the axis, which leaves the underside
    // open.
    case PlantHabit::Weeping:
      lathe(
          {{0.2 * H, 0.9 * R}, {0.45 * H, 0.97 * R}, {0.7 * H, R}, {0.85 * H, 0.85 * R}, {0.96 * H, 0.45 * R}, {H, 0}},
          10, rho);
      break;
    case PlantHabit::Vase:
      lathe({{v, 0}, {v, 0.3 * R}, {v + 0.4 * S, 0.8 * R}, {v + 0.72 * S, R}, {v + 0.92 * S, 0.6 * R}, {H, 0}}, 8, rho);
      break;
    case PlantHabit::Multistem: {
      const std::array<double, 3> tops{H, 0.92 * H, 0.85 * H};
      for (int k = 0; k < 3; ++k) {
        const Vec3 d = horizontal(rho + kTau * k / 3);
        // The floor of 1 keeps the crown from collapsing or turning inside out on a tiny plant.
        const double half = std::max(tops[k] - f.b, 1.0) / 2;
        sketch.ellipsoid(7, 4, Slot::Crown, {0.4 * R * d.x, 0.4 * R * d.y}, f.b + half, 0.6 * R, half, rho + k);
      }
      break;
    }
    case PlantHabit::Mound:
      lathe({{0, 0}, {0, 0.8 * R}, {0.3 * H, R}, {0.7 * H, 0.82 * R}, {0.93 * H, 0.45 * R}, {H, 0}}, 8, rho);
      break;
    case PlantHabit::Upright:
      if (species.type == PlantType::Grass) {
        sketch.grass_blades(f.hash, H, R, rho, 0.35);
      } else {
        lathe({{0, 0}, {0, 0.75 * R}, {0.2 * H, R}, {0.38 * H, 0.75 * R}, {0.45 * H, 0}}, 8, rho);
        add_flower_stems(sketch, f);
      }
      break;
    case PlantHabit::Clump: sketch.grass_blades(f.hash, H, R, rho, 1); break;
    case PlantHabit::Mat: lathe({{0, 0}, {0, 0.92 * R}, {0.55 * H, R}, {H, 0.7 * R}, {H, 0}}, 10, rho); break;
    // Does not use the start angle, so the box stays aligned with the axes, like the square hedge
    // symbol. The corner orders differ from face to face so that each one faces outwards.
    case PlantHabit::Box: {
      const double r = 0.9 * R;
      sketch.polygon({{-R, -R, 0}, {-R, R, 0}, {R, R, 0}, {R, -R, 0}}, Slot::Crown);
      sketch.polygon({{-r, -r, H}, {r, -r, H}, {r, r, H}, {-r, r, H}}, Slot::Crown);
      sketch.polygon({{-R, -R, 0}, {R, -R, 0}, {r, -r, H}, {-r, -r, H}}, Slot::Crown);
      sketch.polygon({{R, -R, 0}, {R, R, 0}, {r, r, H}, {r, -r, H}}, Slot::Crown);
      sketch.polygon({{R, R, 0}, {-R, R, 0}, {-r, r, H}, {r, r, H}}, Slot::Crown);
      sketch.polygon({{-R, R, 0}, {-R, -R, 0}, {-r, -r, H}, {-r, r, H}}, Slot::Crown);
      break;
    }
  }
}

// Draws the flat plan symbol, chosen by plant type and not by habit. It depends on the frame and
// the species alone, so a bare or unplanted plant keeps its symbol.
void add_symbol(PlantSketch& sketch, const PlantRecord& species, const Frame& f) {
  const double R = f.R, rho = f.rho;
  const std::uint64_t h = f.hash;
  const double z = kSymbolLineZ;
  if (species.type == PlantType::Hedge) {
    sketch.polygon({{-R, -R, kSymbolZ}, {R, -R, kSymbolZ}, {R, R, kSymbolZ}, {-R, R, kSymbolZ}}, Slot::Symbol);
    for (const double half : {0.85 * R, 0.45 * R}) {
      const std::array<Vec3, 4> square{{{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}}};
      sketch.line_loop(square);
    }
    return;
  }
  std::vector<Vec3> disc;
  for (int k = 0; k < 16; ++k) disc.push_back(at(horizontal(rho + kPi * k / 8), R, kSymbolZ));
  sketch.polygon(std::move(disc), Slot::Symbol);
  switch (species.type) {
    case PlantType::Shrub: {
      // The count is 12, 14, 16 or 18; it has to be even for the outer and inner points to
      // alternate all the way round the closed loop.
      const int n = 12 + 2 * static_cast<int>(h & 3);
      std::vector<Vec3> points;
      for (int k = 0; k < n; ++k)
        points.push_back(at(horizontal(rho + kTau * k / n), k % 2 == 0 ? 0.95 * R : 0.8 * R, z));
      sketch.line_loop(points);
      sketch.ring_loop(6, 0.25 * R, rho, z);
      break;
    }
    case PlantType::Perennial:
      sketch.ring_loop(12, 0.9 * R, rho, z);
      sketch.spokes(5 + static_cast<int>(h % 3), 0, 0.5 * R, rho);
      break;
    case PlantType::Grass:
      for (std::uint64_t i = 0; i < 12; ++i) {
        const Vec3 d = horizontal(rho + kTau * static_cast<double>(i) / 12);
        sketch.line(at(d, 0.1 * R, z), at(d, (0.6 + 0.4 * unit(h ^ (i + 101))) * R, z));
      }
      break;
    case PlantType::Groundcover: {
      const Vec3 along = horizontal(rho);
      const Vec3 across{-along.y, along.x, 0};
      // Each pair is a chord's offset from the centre and its half-length. As 0.6² + 0.6708² =
      // 0.81, the ends lie at 0.9 R, inside the disc.
      const std::array<std::pair<double, double>, 4> chords{{{-0.6, 0.6708203932499369},
                                                             {-0.2, 0.8774964387392122},
                                                             {0.2, 0.8774964387392122},
                                                             {0.6, 0.6708203932499369}}};
      for (const auto& [offset, half] : chords) {
        const Vec3 centre = across * (offset * R) + Vec3{0, 0, z};
        sketch.line(centre - along * (half * R), centre + along * (half * R));
      }
      break;
    }
    // Trees end up here, since hedges have returned already. Semi-evergreen species share the
    // evergreen symbol.
    default:
      if (species.foliage == Foliage::Deciduous) {
        sketch.ring_loop(16, 0.92 * R, rho, z);
        sketch.spokes(5 + static_cast<int>(h & 3), 0.15 * R, 0.8 * R, rho);
      } else {
        sketch.ring_loop(8, 0.35 * R, rho, z);
        sketch.spokes(8 + 2 * static_cast<int>(h % 3), 0.42 * R, 0.95 * R, rho);
      }
      break;
  }
}

}  // namespace

// A plant not yet planted yields its symbol alone, and one that has died back a low tuft in place
// of wood and crown. An error from adding a polygon ends the build and is passed on.
ModelResult<IndexedMesh> build_plant_mesh(const PlantRecord& species, const PlantAppearance& look,
                                          const PlantMeshStyle& style) {
  const Frame f = frame_of(species, look);
  PlantSketch sketch;
  if (!look.not_yet_planted) {
    if (look.died_back) {
      const std::array<Ring, 4> tuft{{{0, 0}, {0, f.R}, {0.6 * f.H, 0.8 * f.R}, {f.H, 0}}};
      sketch.lathe(tuft, 7, Slot::Leaf, {}, f.rho);
    } else {
      add_wood(sketch, species, look, f);
      add_crown(sketch, species, f);
    }
  }
  add_symbol(sketch, species, f);

  const int flower_share = species.habit == PlantHabit::Box ? 30 : 40;
  IndexedMesh mesh;
  for (std::size_t i = 0; i < sketch.polygons.size(); ++i) {
    const Polygon& polygon = sketch.polygons[i];
    // Stays empty when the look hides this part, and the polygon is then skipped.
    std::optional<MaterialId> material;
    switch (polygon.slot) {
      case Slot::Leaf:
        if (look.leaves) material = style.foliage;
        break;
      case Slot::Crown:
        // Hashing the polygon's index picks about 30 or 40 in 100 faces, the same ones on each
        // build. Without leaves the other crown faces disappear, so a plant that flowers while
        // bare shows scattered blossom among its branches.
        if (look.flowering && splitmix64((static_cast<std::uint64_t>(i) * 40503) ^ f.hash) % 100 <
                                  static_cast<std::uint64_t>(flower_share)) {
          material = style.flowers;
        } else if (look.leaves) {
          material = style.foliage;
        }
        break;
      case Slot::Blossom:
        if (look.leaves || look.flowering) material = look.flowering ? style.flowers : style.foliage;
        break;
      case Slot::Bark: material = style.bark; break;
      case Slot::Symbol: material = style.foliage; break;
    }
    if (!material) continue;
    const TagId tag = polygon.slot == Slot::Symbol ? style.symbols : style.plants;
    FaceAttrs attrs;
    attrs.front_material = material;
    attrs.back_material = material;
    attrs.tag = tag;
    QM_TRY(add_indexed_polygon(mesh, polygon.points, {}, attrs));
    // Each side gets two positions of its own, and `a` is read before they are added so that it
    // indexes the first. Sides are soft and smooth to make the facets read as one surface.
    const EdgeAttrs side{.soft = true, .smooth = true, .tag = tag};
    for (std::size_t k = 0; k < polygon.points.size(); ++k) {
      const auto a = static_cast<std::uint32_t>(mesh.positions.size());
      mesh.positions.push_back(polygon.points[k]);
      mesh.positions.push_back(polygon.points[(k + 1) % polygon.points.size()]);
      mesh.edges.push_back({side, a, a + 1});
    }
  }
  const EdgeAttrs symbol_line{.tag = style.symbols};
  for (const Line& line : sketch.lines) {
    const auto a = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.push_back(line.a);
    mesh.positions.push_back(line.b);
    mesh.edges.push_back({symbol_line, a, a + 1});
  }
  return mesh;
}

}  // namespace qm
