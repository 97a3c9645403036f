#include "ui/panels/plants/plant_drawing.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "model/garden/plant_growth.h"

namespace qm::ui {
namespace {

constexpr Rgba8 kGround{0xE8, 0xEE, 0xE2};
constexpr Rgba8 kCrownLine{0, 0, 0, 90};
constexpr double kGroundLift = 2;
constexpr double kFlowerDot = 2.4;
constexpr int kOvalPoints = 10;

/// An oval crown: its centre's height above the ground line and its half-sizes, as parts of the square.
struct CrownOval {
  double centre = 0;
  double half_width = 0;
  double half_height = 0;
};

/// How a crown is painted: filled in leaf (or died back), else only outlined in the bark colour.
struct CrownStyle {
  Rgba8 fill = kit::kTransparent;
  kit::Stroke outline;
};

std::array<Vec2, kOvalPoints> oval_ring(Vec2 centre, double half_width, double half_height) {
  std::array<Vec2, kOvalPoints> ring;
  for (int i = 0; i < kOvalPoints; ++i) {
    const double angle = kTau * i / kOvalPoints;
    ring[i] = centre + Vec2{std::cos(angle) * half_width, std::sin(angle) * half_height};
  }
  return ring;
}

/// A place given in parts of the half-sizes `half` from `centre`.
Vec2 part_of(Vec2 centre, Vec2 half, Vec2 parts) { return centre + Vec2{parts.x * half.x, parts.y * half.y}; }

std::optional<CrownOval> oval_of(PlantHabit habit, bool tree, bool cut_back) {
  const auto shaped = [&](CrownOval as_tree, CrownOval other) { return tree ? as_tree : other; };
  std::optional<CrownOval> oval;
  switch (habit) {
    case PlantHabit::Round:
    case PlantHabit::Oval: oval = shaped({0.62, 0.34, 0.30}, {0.38, 0.38, 0.36}); break;
    case PlantHabit::Spreading: oval = CrownOval{0.62, 0.44, 0.25}; break;
    case PlantHabit::Weeping: oval = CrownOval{0.50, 0.42, 0.40}; break;
    case PlantHabit::Vase: oval = CrownOval{0.60, 0.38, 0.30}; break;
    case PlantHabit::Mound: oval = shaped({0.62, 0.34, 0.30}, {0.30, 0.40, 0.30}); break;
    case PlantHabit::Upright:
    case PlantHabit::Clump:
      if (cut_back) oval = shaped({0.62, 0.34, 0.30}, {0.38, 0.38, 0.36});
      break;
    default: break;
  }
  if (oval && cut_back) oval->centre = oval->half_height = 0.08;
  return oval;
}

class Elevation {
 public:
  Elevation(const kit::Painter& painter, const kit::Rect& square, const PlantRecord& species, int month)
      : painter_(painter),
        square_(square),
        species_(species),
        size_(square.size()),
        ground_(square.max.y - kGroundLift),
        middle_(square.centre().x) {
    const PlantAppearance look = species_appearance(species, month, species.years).first;
    cut_back_ = look.died_back;
    flowering_ = look.flowering;
    leaf_ = look.colour;
    style_ = look.leaves || look.died_back ? CrownStyle{look.colour, {1, kCrownLine}}
                                           : CrownStyle{kit::kTransparent, {1.2, species.bark}};
  }

  void paint() const {
    painter_.rect(square_, 4, kGround);
    const bool tree = species_.type == PlantType::Tree;
    if (tree) {
      const double trunk = (species_.habit == PlantHabit::Weeping ? 0.55 : 0.35) * size_.y;
      painter_.line({middle_, ground_}, {middle_, ground_ - trunk}, {2, species_.bark});
    }
    if (const auto oval = oval_of(species_.habit, tree, cut_back_)) return paint_oval(*oval);
    switch (species_.habit) {
      case PlantHabit::Conical: return paint_cone();
      case PlantHabit::Columnar: return paint_oval(CrownOval{0.5, 0.13, 0.44});
      case PlantHabit::Mat: return paint_oval(CrownOval{0.08, 0.42, 0.1});
      case PlantHabit::Box: return paint_box();
      case PlantHabit::Multistem: return paint_stems();
      default: return paint_blades();
    }
  }

 private:
  Vec2 above_ground(double part) const { return {middle_, ground_ - part * size_.y}; }

  void paint_oval(const CrownOval& oval) const {
    const Vec2 centre = above_ground(oval.centre);
    const Vec2 half{oval.half_width * size_.x, oval.half_height * size_.y};
    painter_.polygon(oval_ring(centre, half.x, half.y), style_.fill, style_.outline);
    paint_flowers_within(centre, half);
  }

  void paint_cone() const {
    const Vec2 apex{middle_, square_.min.y + 3};
    const double base = ground_ - 0.12 * size_.y;
    const double half = 0.3 * size_.x;
    painter_.polygon({apex, {middle_ + half, base}, {middle_ - half, base}}, style_.fill, style_.outline);
    // Each place is a part of the way up from the base and a part of the cone's half-width at that height.
    const auto on_cone = [&](double across, double up) {
      return Vec2{middle_ + across * half * (1 - up), base + up * (apex.y - base)};
    };
    paint_flowers({on_cone(-0.45, 0.15), on_cone(0.45, 0.28), on_cone(-0.3, 0.48), on_cone(0.25, 0.66)});
  }

  void paint_box() const {
    const kit::Rect box{{square_.min.x + 4, ground_ - 0.6 * size_.y}, {square_.max.x - 4, ground_}};
    painter_.rect(box, 2, style_.fill, style_.outline);
    paint_flowers_within(box.centre(), box.size() / 2);
  }

  void paint_stems() const {
    const Vec2 root{middle_, ground_};
    const kit::Stroke stem{1.2, species_.bark};
    const Vec2 half{0.14 * size_.x, 0.12 * size_.y};
    std::array<Vec2, 3> tops;
    for (std::size_t i = 0; const Vec2 end : {Vec2{-0.25, 0.55}, {0.25, 0.55}, {0, 0.7}}) {
      const Vec2 top{middle_ + end.x * size_.x, ground_ - end.y * size_.y};
      painter_.line(root, top, stem);
      painter_.polygon(oval_ring(top, half.x, half.y), style_.fill, style_.outline);
      tops[i++] = top;
    }
    // One on each small crown, off its centre so that the crown still shows around it.
    paint_flowers({part_of(tops[0], half, {-0.3, -0.3}), part_of(tops[1], half, {0.3, -0.3}),
                   part_of(tops[2], half, {0, -0.35})});
  }

  void paint_blades() const {
    const Vec2 root{middle_, ground_};
    const double reach = ground_ - (square_.min.y + 4);
    const auto tip = [&](int blade, double along) {
      const double lean = blade * 0.2;
      return root + Vec2{std::sin(lean), -std::cos(lean)} * reach * (1 - 0.08 * std::abs(blade)) * along;
    };
    for (int i = -4; i <= 4; ++i) painter_.line(root, tip(i, 1), {1.6, leaf_});
    // Near the tips of every other blade, as flowers stand above a clump.
    paint_flowers({tip(-3, 0.9), tip(-1, 0.9), tip(1, 0.9), tip(3, 0.9)});
  }

  /// Four flowers spread over a crown of half-size `half` about `centre`, each within 0.4 of it from the centre.
  void paint_flowers_within(Vec2 centre, Vec2 half) const {
    paint_flowers({part_of(centre, half, {-0.4, -0.3}), part_of(centre, half, {0.35, -0.4}),
                   part_of(centre, half, {-0.2, 0.35}), part_of(centre, half, {0.4, 0.25})});
  }

  /// Dots of the flower colour (the leaf colour for a plant without one) at `places`, while the plant is in flower.
  void paint_flowers(std::initializer_list<Vec2> places) const {
    if (!flowering_) return;
    const Rgba8 flower = species_.flower_color.value_or(leaf_);
    for (const Vec2 at : places) painter_.circle(at, kFlowerDot, flower);
  }

  const kit::Painter& painter_;
  kit::Rect square_;
  const PlantRecord& species_;
  Vec2 size_;
  double ground_;
  double middle_;
  bool cut_back_ = false;
  bool flowering_ = false;
  Rgba8 leaf_{};
  CrownStyle style_;
};

}  // namespace

void paint_plant_elevation(const kit::Painter& painter, const kit::Rect& square, const PlantRecord& species,
                           int season_month) {
  Elevation(painter, square, species, season_month).paint();
}

}  // namespace qm::ui
