/*
 * Grows a plant out of one seeded random sequence. `plant_shape` turns away plants without a
 * shape, clamps the size, and hands over to `ClippedPlant` for boxes or `GrownPlant` for trees and
 * shrubs. Both lay tubes first and then scatter quads, the one over the faces of a box, the other
 * along twigs that follow a crown outline. The draws come in a fixed order, so adding, removing or
 * moving one changes what is made after it. `add_tube` keeps the triangle limit itself, while the
 * builders keep the quad limit.
 */
#include "trace/plants/plant_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/hash.h"
#include "model/garden/plant_growth.h"
#include "model/garden/plant_library.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr double kClippedQuad = 6.299212598425197;  ///< 16 cm.
// The square of `kClippedQuad`, in square inches; the two must change together.
constexpr double kClippedQuadArea = 39.68007936015872;
// In radians, about 137.5 degrees: directions turned by it one after another do not line up.
constexpr double kGoldenAngle = 2.399963229728653;
constexpr double kFourPi = 12.566370614359172;
constexpr double kTwoPi = 2 * std::numbers::pi;

std::optional<Vec3> normalised(const Vec3& v) {
  const double l = length(v);
  // Written as a negated comparison so that a NaN length is turned away too.
  if (!(l >= 1e-12) || !std::isfinite(l)) return std::nullopt;
  return v / l;
}

struct Perpendiculars {
  Vec3 u, v;
};

// Two unit vectors square to `d` and to each other, for a unit `d`. The helper axis changes from z
// to x once `d` is nearly vertical, where the cross product with z would shrink towards zero.
Perpendiculars frame_of(const Vec3& d) {
  const Vec3 up = std::abs(d.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  const Vec3 u = normalised(cross(d, up)).value_or(Vec3{1, 0, 0});
  return {u, cross(d, u)};
}

// Leans `d` by `t` radians, towards the side that `a` picks around it; `t` = 0 gives `d` back.
Vec3 tilt_direction(const Vec3& d, double t, double a) {
  const Perpendiculars f = frame_of(d);
  return normalised(d * std::cos(t) + (f.u * std::cos(a) + f.v * std::sin(a)) * std::sin(t)).value_or(d);
}

// An open tube of `n` sides without end caps, 2n triangles, with radius `ra` at `a` and `rb` at
// `b`. A tube without length adds nothing.
void add_tube(PlantShape& shape, const Vec3& a, const Vec3& b, int n, double ra, double rb) {
  const Vec3 along = b - a;
  const double l = length(along);
  if (!(l >= 1e-12) || !std::isfinite(l)) return;
  // A tube goes in whole or not at all: with five sides it still fits at 39,990 triangles, and is
  // left out from 39,991.
  if (shape.triangles.size() > kMaxPlantTriangles - 2 * static_cast<std::size_t>(n)) return;
  const Vec3 d = along / l;
  const Perpendiculars f = frame_of(d);
  const auto ring = [&](const Vec3& centre, double r, int k) {
    const double theta = kTwoPi * k / n;
    return centre + (f.u * std::cos(theta) + f.v * std::sin(theta)) * r;
  };
  for (int k = 0; k < n; ++k) {
    const Vec3 s0 = ring(a, ra, k), s1 = ring(a, ra, k + 1), e0 = ring(b, rb, k), e1 = ring(b, rb, k + 1);
    shape.triangles.push_back({s0, s1, e1});
    shape.triangles.push_back({s0, e1, e0});
  }
}

// A square around `c`, facing along `n` and turned by `theta` in its plane. `k` is half its side,
// since `p` and `q` reach from the centre to the edges.
void add_quad(PlantShape& shape, const Vec3& c, const Vec3& n, double theta, double k, PlantQuadKind kind) {
  const Perpendiculars f = frame_of(n);
  const Vec3 p = (f.u * std::cos(theta) + f.v * std::sin(theta)) * k;
  const Vec3 q = (f.v * std::cos(theta) - f.u * std::sin(theta)) * k;
  shape.quads.push_back({{c - p - q, c + p - q, c + p + q, c - p + q}, kind});
}

/// The kind of the next quad, or none when the plant has neither leaves nor flowers.
std::optional<PlantQuadKind> quad_kind(const PlantAppearance& look, ShapeRandom& random) {
  // Only a plant with both leaves and flowers uses up a draw here.
  if (look.leaves && look.flowering) {
    return random.next() < 0.45 ? PlantQuadKind::FlowerAmongLeaves : PlantQuadKind::Leaf;
  }
  if (look.leaves) return PlantQuadKind::Leaf;
  if (look.flowering) return PlantQuadKind::BareFlower;
  return std::nullopt;
}

/// A hedge or topiary: a tapering box of leaves on a few stems.
class ClippedPlant {
 public:
  ClippedPlant(double h, double r, std::uint64_t seed) : h_(h), r_(r), random_(seed ^ 0x6a09e667f3bcc909ull) {
    // Areas that serve as weights for `surface_point`. The half width tapers from r to 0.9 r,
    // hence the mean of 0.95 and a top 1.8 r wide. An x face weighs a third of a y face. With h =
    // 60 and r = 20 the weights are 2280, 760 and 1296, and the total is 7376.
    side_ = 2 * 0.95 * r * h;
    end_ = side_ / 3;
    top_ = (1.8 * r) * (1.8 * r);
    total_ = 2 * side_ + 2 * end_ + top_;
    // Quads and twig ends sink at most 10 cm below the surface, less in a thin plant.
    inset_ = std::min(0.4 * r, 3.937007874015748);
  }

  PlantShape build(const PlantAppearance& look) {
    PlantShape shape;
    constexpr std::array<std::array<double, 2>, 6> kOffsets{
        {{-0.5, -0.3}, {0, 0.3}, {0.5, -0.3}, {-0.5, 0.3}, {0.5, 0.3}, {0, -0.3}}};
    std::array<Vec3, 6> feet, tops;
    for (std::size_t i = 0; i < kOffsets.size(); ++i) {
      const auto [cx, cy] = kOffsets[i];
      // The same shift goes to a stem's foot and its top, so the stems stay nearly upright.
      const double jx = random_.range(-0.08, 0.08);
      const double jy = random_.range(-0.08, 0.08);
      feet[i] = {(cx + jx) * r_, (cy + jy) * r_, 0};
      tops[i] = {(1.1 * cx + jx) * r_ * 0.9, (1.1 * cy + jy) * r_ * 0.9, 0.92 * h_};
    }
    const double rs = std::clamp(0.008 * h_, 0.25, 1.2);
    for (std::size_t i = 0; i < feet.size(); ++i) add_tube(shape, feet[i], tops[i], 5, rs, 0.5 * rs);

    // A plant without leaves shows its wood, and gets far more twigs.
    const int twigs = look.leaves ? 80 : 500;
    for (int i = 0; i < twigs; ++i) {
      const auto [p, normal] = surface_point();
      const auto stem = std::min<std::size_t>(static_cast<std::size_t>(std::floor(random_.next() * 6)), 5);
      // Joins the stem lower than the twig ends, so that twigs rise outwards: a point at half the
      // height has f = 0.4, which on a stem ending at 0.92 h lies at 0.368 h.
      const double f = std::clamp(p.z / h_ * 0.8, 0.05, 1.0);
      const Vec3 s = feet[stem] + (tops[stem] - feet[stem]) * f;
      add_tube(shape, s, p, 3, std::max(0.35 * rs, 0.12), 0.08);
    }

    // Enough quads to cover the weighted surface nine times: 7376 * 9 / 39.68 gives 1672. The
    // upper clamp is what keeps this loop within `kMaxPlantQuads`.
    const auto count =
        static_cast<std::size_t>(std::clamp(std::floor(total_ * 9 / kClippedQuadArea), 60.0, double{kMaxPlantQuads}));
    for (std::size_t i = 0; i < count; ++i) {
      const std::optional<PlantQuadKind> kind = quad_kind(look, random_);
      // The look does not change during the loop, so this can only happen on the first pass.
      if (!kind) break;
      const auto [p, n0] = surface_point();
      // A statement of its own, because the order of two draws inside one call's arguments would
      // be unspecified.
      const double tilt = random_.range(0, 0.8);
      const Vec3 n = tilt_direction(n0, tilt, random_.range(0, kTwoPi));
      const double theta = random_.range(0, kTwoPi);
      // Half the side, which comes to between 12.8 and 19.2 cm in full.
      const double k = random_.range(0.8, 1.2) * kClippedQuad * 0.5;
      add_quad(shape, p, n, theta, k, *kind);
    }
    return shape;
  }

 private:
  // A random point just under the surface, with the unit normal of its face. Faces are hit in
  // proportion to their weights.
  std::pair<Vec3, Vec3> surface_point() {
    // The faces in turn take their weight off what is left of the draw.
    const double c = random_.next() * total_;
    // With the weights 2280 and 760 and a total of 7376, a draw of 0.7 is 5163.2; taking off both
    // y faces leaves 603.2, less than 760, so the point falls on the x face.
    const double after_y = c - side_, after_minus_y = after_y - side_, after_x = after_minus_y - end_;
    enum class Face { Y, MinusY, X, MinusX, Top };
    const Face face = c < side_              ? Face::Y
                      : after_y < side_      ? Face::MinusY
                      : after_minus_y < end_ ? Face::X
                      : after_x < end_       ? Face::MinusX
                                             : Face::Top;
    const double u2 = random_.next(), u3 = random_.next();
    Vec3 p, n;
    if (face != Face::Top) {
      const double z = h_ * (0.04 + u2 * (1.0 - 0.04));
      // Reaches 0.9 r at the top, where it meets the edge of the top face.
      const double half = r_ * (1 - 0.1 * std::clamp(z / h_, 0.0, 1.0));
      const double across = (2 * u3 - 1) * half;
      if (face == Face::Y) {
        p = {across, half, z}, n = {0, 1, 0.1};
      } else if (face == Face::MinusY) {
        p = {across, -half, z}, n = {0, -1, 0.1};
      } else if (face == Face::X) {
        p = {half, across, z}, n = {1, 0, 0.1};
      } else {
        p = {-half, across, z}, n = {-1, 0, 0.1};
      }
      n = normalised(n).value_or(n);
    } else {
      const double u4 = random_.next();
      const double half = 0.9 * r_;
      p = {(2 * u3 - 1) * half, (2 * u4 - 1) * half, h_};
      n = {0, 0, 1};
    }
    // Moves the point inwards by a random part of `inset_`, which gives the foliage depth instead
    // of a flat skin.
    const double u5 = random_.next();
    return {p - n * (u5 * inset_), n};
  }

  double h_, r_;
  ShapeRandom random_;
  // Face weights and their sum, set once by the constructor.
  double side_ = 0, end_ = 0, top_ = 0, total_ = 0, inset_ = 0;
};

struct Branch {
  Vec3 start, direction;
  double length = 0, radius = 0;
};

struct Twig {
  Vec3 start, direction;
  double length = 0;
};

/// A tree or a shrub: trunks, main branches, sub-branches and twigs, with leaves along the twigs.
class GrownPlant {
 public:
  GrownPlant(const PlantRecord& species, double h, double r, std::uint64_t seed)
      : habit_(species.habit),
        shrub_(species.type == PlantType::Shrub),
        h_(h),
        r_(r),
        random_(seed ^ 0x51ed270b27a3c4f1ull) {
    // `clear_stem` reads `habit_` and `shrub_`, which the initialisers above have already set.
    c0_ = clear_stem() * h;
    ch_ = h - c0_;
    // In these habits the trunk runs up through the crown and branches along its length; in the
    // others it stops low and branches near its end.
    narrow_ = habit_ == PlantHabit::Oval || habit_ == PlantHabit::Conical || habit_ == PlantHabit::Columnar;
  }

  // Trunks come first, then branches with their sub-branches, then twigs, so when triangles run
  // out the finest wood is lost first. Meant for one call per object: a second would go on from
  // the used random sequence and from a filled `twig_radii_`.
  PlantShape build(const PlantAppearance& look) {
    PlantShape shape;
    const double lx = random_.range(-0.03, 0.03);
    const double ly = random_.range(-0.03, 0.03);
    const Vec3 lean = normalised({lx, ly, 1}).value_or(Vec3{0, 0, 1});
    int trunks = 1;
    // Three to five trunks.
    if (shrub_ || habit_ == PlantHabit::Multistem) trunks = 3 + static_cast<int>(std::floor(3 * random_.next()));

    double rt = std::clamp(0.03 * r_ + 0.015 * h_, 0.4, 60.0);
    if (trunks > 1) rt *= 0.6;
    // Main branches of the whole plant, 1.6 for each metre of the crown's height or radius,
    // whichever is larger: 260 inches gives 10.
    const int nb = static_cast<int>(std::clamp(std::floor(std::max(r_, ch_) / kInchesPerMeter * 1.6), 4.0, 36.0));
    // The height the trunk reaches, not its length: `li` below stretches it for a trunk that
    // leans.
    const double lt = narrow_ ? 0.9 * h_ : std::max(0.18 * ch_ + c0_, 0.15 * h_);
    const double ft = narrow_ ? 0.25 : 0.7;
    const double rb = 0.45 * rt;

    std::vector<Branch> branches;
    for (int i = 0; i < trunks; ++i) {
      const double u = random_.next();
      Vec3 dir = lean;
      if (trunks > 1) {
        const double a = u * 0.6 + kTwoPi * i / trunks;
        dir = normalised({0.12 * std::cos(a), 0.12 * std::sin(a), 1}).value_or(Vec3{0, 0, 1});
      }
      const double li = lt / std::max(dir.z, 0.2);
      add_tube(shape, {0, 0, 0}, dir * li, 7, rt, ft * rt);
      // Each trunk gets its share and three tries more, as some branches come out too short to
      // keep. Ten branches on three trunks give m = 3 and six tries each.
      const int m = nb < trunks ? 0 : nb / trunks;
      for (int j = 0; j <= m + 2; ++j) {
        double t = 0, e = 0;
        if (narrow_) {
          const double u1 = random_.next();
          // Cuts the trunk above the clear stem into m + 3 equal slots and starts one branch in
          // each, going up. The division by 0.9 h, the height of a narrow trunk, makes it a
          // fraction of the trunk.
          t = std::clamp(((u1 + j) * (lt - c0_) / (m + 3) + c0_) / (0.9 * h_), 0.0, 1.0);
          const double u2 = random_.next();
          e = habit_ == PlantHabit::Conical    ? -0.15 + 0.5 * u2
              : habit_ == PlantHabit::Columnar ? 1.15 + 0.25 * u2
                                               : 0.5 + 0.4 * u2;
        } else {
          // Elevation above the horizontal, in radians.
          e = habit_ == PlantHabit::Spreading ? random_.range(0.3, 0.65)
              : habit_ == PlantHabit::Weeping ? random_.range(0.4, 0.8)
              : habit_ == PlantHabit::Vase    ? random_.range(0.9, 1.2)
                                              : random_.range(0.55, 1.0);
          t = random_.range(0.85, 1.0);
        }
        // Turns each branch by the golden angle from the last, with a little jitter, and sets the
        // trunks one radian apart.
        const double a = random_.range(-0.3, 0.3) + kGoldenAngle * j + i;
        const Vec3 d =
            normalised({std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)}).value_or(Vec3{0, 0, 1});
        const Vec3 s = dir * (t * li);
        const double reach = crown_reach(s, d);
        const double l = random_.range(0.75, 0.98) * reach;
        // Also drops the branches that start outside the crown and have no reach.
        if (l > 2) branches.push_back({s, d, l, std::max(std::clamp(l / r_, 0.3, 1.0) * rb, 0.3)});
      }
    }

    // Mean side of a quad, between 20 and 45 cm.
    const double w = std::clamp(0.12 * r_, 7.874015748031496, 17.716535433070867);
    // Quads to cover a rough crown surface nine times over. A radius of 120 and a crown height of
    // 260 give w = 14.4 and a target of 8508.
    const double target = std::clamp(std::floor(std::max(0.3 * r_, 0.5 * ch_) * kFourPi * r_ * 9 / (w * w)), 60.0,
                                     double{kMaxPlantQuads});
    // Vertical pull on sub-branches, and at 0.7 of it on twigs; a negative value makes them droop.
    const double bend = habit_ == PlantHabit::Conical ? -0.25 : habit_ == PlantHabit::Weeping ? -0.9 : 0.15;

    std::vector<Twig> twigs;
    for (const Branch& branch : branches) {
      add_tube(shape, branch.start, branch.start + branch.direction * branch.length, 5, branch.radius,
               0.35 * branch.radius);
      // One sub-branch for each 0.14 r of length, from 2 to 10: a branch of 80 at r = 120 gets 4.
      const int q = static_cast<int>(std::clamp(std::floor(branch.length / (0.14 * r_)), 2.0, 10.0));
      const double rf = std::max(0.45 * branch.radius, 0.2);
      rw_ = std::max(0.45 * rf, 0.12);
      const Perpendiculars f = frame_of(branch.direction);
      for (int k = 0; k < q; ++k) {
        const Vec3 p = branch.start + branch.direction * (random_.range(0.3, 1.0) * branch.length);
        const double eps = random_.range(0.5, 1.0);
        const double alpha = random_.range(0, kTwoPi);
        const Vec3 s0 = normalised((f.u * std::cos(alpha) + f.v * std::sin(alpha)) * std::sin(eps) +
                                   branch.direction * std::cos(eps))
                            .value_or(branch.direction);
        const Vec2 plan = p.xy();
        const double plan_length = length(plan);
        // Pushes the sub-branch away from the plant's axis. On the axis itself there is no outward
        // direction, and x stands in.
        const Vec2 radial =
            plan_length >= 1e-12 && std::isfinite(plan_length) ? plan * (0.35 / plan_length) : Vec2{0.35, 0};
        const Vec3 sd = normalised(s0 + Vec3{radial.x, radial.y, bend}).value_or(s0);
        // Ends short of the crown's edge, and never outgrows its branch.
        const double sl = std::min(0.95 * crown_reach(p, sd), 0.65 * branch.length);
        if (sl < 1) continue;
        add_tube(shape, p, p + sd * sl, 4, rf, 0.4 * rf);
        const Perpendiculars g = frame_of(sd);
        // Three, four or five twigs in turn.
        for (int t = 0; t < 3 + k % 3; ++t) {
          const double along = random_.range(0.2, 1.0);
          const double te = random_.range(0.6, 1.2);
          const double ta = random_.range(0, kTwoPi);
          const Vec3 t0 =
              normalised((g.u * std::cos(ta) + g.v * std::sin(ta)) * std::sin(te) + sd * std::cos(te)).value_or(sd);
          const Vec3 dir = normalised(t0 + Vec3{0, 0, 0.7 * bend}).value_or(t0);
          const Vec3 start = p + sd * (along * sl);
          const double reach = crown_reach(start, dir);
          // The lower bound holds even where the reach is 0, so a twig may stick out of the crown
          // a little but has room for its quads.
          twigs.push_back({start, dir, std::max(std::min(reach, 0.28 * r_), 0.25 * w)});
          // Must go with each push to `twigs`: the loop below pairs the two by index.
          twig_radii_.push_back(rw_);
        }
      }
    }
    for (std::size_t i = 0; i < twigs.size(); ++i) {
      const Twig& t = twigs[i];
      add_tube(shape, t.start, t.start + t.direction * t.length, 3, twig_radii_[i], 0.5 * twig_radii_[i]);
    }
    // The next line divides by the number of twigs.
    if (twigs.empty()) return shape;

    // Rounded up: a target of 8508 over 400 twigs gives 22 each.
    const int per_twig = static_cast<int>(std::clamp(std::ceil(target / static_cast<double>(twigs.size())), 1.0, 40.0));
    const double zc = (h_ + c0_) / 2;
    for (const Twig& t : twigs) {
      for (int j = 0; j < per_twig; ++j) {
        const std::optional<PlantQuadKind> kind = quad_kind(look, random_);
        if (!kind) return shape;
        // Rounding up, and the minimum of one quad a twig, can take the sum past the limit; the
        // surplus is dropped.
        if (shape.quads.size() >= kMaxPlantQuads) continue;
        const Vec3 c = t.start + t.direction * ((-0.08 * j / per_twig + random_.range(0.35, 1.0)) * t.length);
        // Faces away from the middle of the crown, with the height halved; the next line then
        // lifts it towards the sky.
        const Vec3 inner = normalised({c.x, c.y, 0.5 * (c.z - zc)}).value_or(Vec3{});
        const Vec3 n0 = normalised(inner + Vec3{0, 0, 0.6}).value_or(Vec3{0, 0, 1});
        const double tilt = random_.range(0, 0.9);
        const Vec3 n = tilt_direction(n0, tilt, random_.range(0, kTwoPi));
        const double theta = random_.range(0, kTwoPi);
        const double k = random_.range(0.8, 1.2) * w * 0.5;
        add_quad(shape, c, n, theta, k, *kind);
      }
    }
    return shape;
  }

 private:
  // The part of the height below the crown, as a fraction.
  double clear_stem() const {
    if (shrub_) return 0.08;
    // A multistem tree branches low; the habits that shape no tree's crown start it at a round crown's height.
    if (habit_ == PlantHabit::Multistem) return 0.2;
    return tree_crown_base_fraction(habit_).value_or(0.35);
  }

  /// The radius of the crown at a height; 0 outside it.
  double crown_radius(double z) const {
    // Joins points of height and radius by straight lines; heights must rise along the list. For a
    // vase with c0 = 100, h = 200 and r = 50, a height of 120 lies halfway between radius 15 at
    // 100 and 40 at 140, and gives 27.5.
    const auto through = [&](std::initializer_list<std::array<double, 2>> points) {
      const std::array<double, 2>* previous = nullptr;
      for (const auto& point : points) {
        if (previous && z >= (*previous)[0] && z <= point[0]) {
          const double span = point[0] - (*previous)[0];
          const double f = span > 0 ? (z - (*previous)[0]) / span : 0;
          return (*previous)[1] + f * (point[1] - (*previous)[1]);
        }
        previous = &point;
      }
      return 0.0;
    };
    // The floor keeps the ellipse below from dividing by zero when the crown has no height.
    const double g = std::max(h_ - c0_, 0.05 * h_);
    switch (habit_) {
      case PlantHabit::Vase:
        return through(
            {{c0_, 0.3 * r_}, {c0_ + 0.4 * g, 0.8 * r_}, {c0_ + 0.72 * g, r_}, {c0_ + 0.92 * g, 0.6 * r_}, {h_, 0}});
      case PlantHabit::Weeping:
        return through({{0.15 * h_, 0.85 * r_},
                        {0.45 * h_, 0.97 * r_},
                        {0.7 * h_, r_},
                        {0.85 * h_, 0.85 * r_},
                        {0.96 * h_, 0.45 * r_},
                        {h_, 0}});
      case PlantHabit::Conical: return z >= c0_ && z <= h_ ? r_ * (1 - (z - c0_) / (h_ - c0_)) : 0;
      default: {
        // Height within an ellipse, from -1 at its foot to 1 at its top; the full radius is at 0.
        const double v = (z - (c0_ + g / 2)) / (g / 2);
        return std::abs(v) <= 1 ? r_ * std::sqrt(1 - v * v) : 0;
      }
    }
  }

  /// How far the ray from `p` along `d` stays inside the crown.
  double crown_reach(const Vec3& p, const Vec3& d) const {
    const double crown = h_ - c0_;
    const double step = std::isnan(crown) ? r_ / 40 : std::max(std::min(crown, r_) / 40, 0.5);
    double t = 0;
    // Bounds the walk at 400 steps.
    for (int i = 0; i < 400; ++i) {
      const double next = t + step;
      const Vec3 x = p + d * next;
      if (std::hypot(x.x, x.y) > crown_radius(x.z)) return t;
      t = next;
    }
    return t;
  }

  PlantHabit habit_;
  bool shrub_;
  // `c0_` is the height where the crown starts, `ch_` the crown's own height.
  double h_, r_, c0_ = 0, ch_ = 0;
  bool narrow_ = false;
  ShapeRandom random_;
  double rw_ = 0.12;
  // One radius for each twig, in the order of `twigs`.
  std::vector<double> twig_radii_;
};

bool has_shape(const PlantRecord& species) {
  // A box is clipped whatever the type of plant, so this goes before the test of the type.
  if (species.habit == PlantHabit::Box) return true;
  if (species.type != PlantType::Tree && species.type != PlantType::Shrub) return false;
  switch (species.habit) {
    case PlantHabit::Mound:
    case PlantHabit::Upright:
    case PlantHabit::Clump:
    case PlantHabit::Mat: return false;
    default: return true;
  }
}

}  // namespace

double ShapeRandom::next() {
  state_ = splitmix64_mix(state_ + 0x3c6ef372fe94f82aull);
  // Keeps the top 53 bits, as many as a double holds exactly; the largest result is 1 - 2^-53, so
  // 1 is never reached.
  return static_cast<double>(state_ >> 11) * 0x1p-53;
}

std::optional<PlantShape> plant_shape(const PlantRecord& species, const PlantAppearance& look, std::uint64_t seed) {
  // Infinite and NaN sizes have to go here, since `std::clamp` would let a NaN through.
  if (look.not_yet_planted || look.died_back || !std::isfinite(look.height) || !std::isfinite(look.spread)) {
    return std::nullopt;
  }
  if (!has_shape(species)) return std::nullopt;
  const double h = std::clamp(look.height, 12.0, 4000.0);
  // The spread is a diameter: 240 gives a radius of 120.
  const double r = std::clamp(look.spread / 2, 6.0, 2000.0);
  if (species.habit == PlantHabit::Box) return ClippedPlant(h, r, seed).build(look);
  return GrownPlant(species, h, r, seed).build(look);
}

}  // namespace qm
