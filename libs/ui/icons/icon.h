#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/kit/buttons.h"
#include "ui/kit/painter.h"

namespace qm::ui {

/// The pictures of commands and buttons. They are drawn from shapes, so they are sharp at any size.
// clang-format off
enum class Icon : std::uint8_t {
  Select, GardenSetup, Component, Eraser, Tag, Paint, Line, Rectangle, Circle, Polygon, Arc, PushPull, Move, Rotate,
  Scale, Offset, Flip, Orbit, Pan, Zoom, ZoomExtents, ViewIso, ViewTop, ViewFront, ViewRight, ViewBack, ViewLeft,
  Undo, Redo, New, Open, Save, Show, Hide, Plus, Minus, TapeMeasure, Text, Lock, Unlock, Group, FromContours,
  FromScratch, Smoove, Stamp, Drape, AddDetail, FlipEdge, OuterShell, SolidUnion, SolidSubtract, SolidTrim,
  SolidIntersect, SolidSplit, Pin, Extension, Freehand, Pie, RotatedRectangle, FollowMe, IntersectFaces, Protractor,
  Dimension, Text3d, Axes, SectionPlane, Cut, Copy, Paste, Delete, Info, Explode, EditGroup, Sun, Fog, Scene, Render,
  Environment, MatchPhoto, Tree, Hedge, Zone, GardenTime, Styles, Lasso, SelectAll, Outliner, Materials, Walk,
  Perspective, Export, Path, Pond, Steps, RetainingWall, Grade, Report, ReverseFaces, SoftenEdges, Location, Console,
  WeldEdges, TwoPointArc, ThreePointArc, ViewBottom, XRay, Wireframe, HiddenLine, Shaded, Textured, Monochrome,
  ZoomWindow, ParallelProjection, TwoPointPerspective, PositionCamera, LookAround, SelectNone, InvertSelection,
  PreviousScene, NextScene, Play, Paving, Decking, Lawn, PlantingBed, Ramp, Pool, RaiseLower, Level, Smooth, Relief,
  TagTool, TagFolder,
};
// clang-format on

inline constexpr std::size_t kIconCount = static_cast<std::size_t>(Icon::TagFolder) + 1;

/// The icon of exactly this command id; an alias has none.
std::optional<Icon> command_icon(std::string_view command_id);

/// Paints an icon in the largest square within `rect`, in the theme's colours or in those of `palette`.
void icon_paint(const kit::Painter& painter, const kit::Rect& rect, Icon icon);
void icon_paint(const kit::Painter& painter, const kit::Rect& rect, Icon icon, const kit::Palette& palette);

/// What stands in for an icon: a badge with the first letter or digit of `label`.
void icon_monogram(const kit::Painter& painter, const kit::Rect& rect, std::string_view label,
                   const kit::Palette& palette);

/// The icon, or the monogram of `label` when there is none.
void icon_or_monogram(const kit::Painter& painter, const kit::Rect& rect, std::optional<Icon> icon,
                      std::string_view label, const kit::Palette& palette);

/// `palette` with the icons' colours drained, for a button that is disabled.
kit::Palette disabled_icon_palette(kit::Palette palette);

/// A small flat button that shows an icon. `name` is its tooltip and its label.
kit::Response icon_button(kit::Ui& ui, Icon icon, std::string_view name, const kit::ButtonOptions& options = {});

}  // namespace qm::ui
