/*
 * Looks up what a zone kind looks like and becomes, and reads placed zones into world coordinates.
 * zone_entry finds the instance's definition, lets zone_info tell whether it is a zone, and then
 * applies the instance's transform to both the area and the outline.
 */
#include "model/garden/zones.h"

#include <array>

#include "model/garden/quantities.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Indexed by the numeric value of ZoneKind, so the entries must keep the order of the enum.
constexpr std::array<Rgba8, 10> kZoneColours{{
    {0x8c, 0xc8, 0x5a, 255},
    {0xd9, 0xa4, 0x6a, 255},
    {0x3f, 0x9b, 0x6e, 255},
    {0xe0, 0xc8, 0x3c, 255},
    {0xe8, 0x6f, 0x8c, 255},
    {0x4a, 0x9a, 0xd8, 255},
    {0xb8, 0xae, 0xa0, 255},
    {0x8a, 0x80, 0xb8, 255},
    {0xa8, 0xb8, 0x50, 255},
    {0xc8, 0xc8, 0xc8, 255},
}};

// Indexed in the same way as the colours; a new kind needs an entry in both tables.
constexpr std::array<std::optional<AreaType>, 10> kUsualAreas{
    AreaType::Lawn,  AreaType::Patio, AreaType::PlantingBed, AreaType::PlantingBed, std::nullopt,
    AreaType::Water, AreaType::Path,  std::nullopt,          std::nullopt,          std::nullopt};

}  // namespace

Rgba8 zone_kind_colour(ZoneKind kind) { return kZoneColours[static_cast<std::size_t>(kind)]; }

std::optional<AreaType> usual_area_type(ZoneKind kind) { return kUsualAreas[static_cast<std::size_t>(kind)]; }

// Null also for a null definition and for garden objects of another kind.
const ZoneInfo* zone_info(const ComponentDefinition* definition) {
  return definition && definition->garden ? std::get_if<ZoneInfo>(&*definition->garden) : nullptr;
}

double zone_area_m2(double plan_area, const Mat4& transform) {
  return plan_area * plan_area_factor(transform) / kSquareInchesPerSquareMeter;
}

std::optional<ZoneEntry> zone_entry(const Model& model, const ComponentInstance& instance) {
  const ComponentDefinition* definition = find_definition(model, instance.definition);
  const ZoneInfo* zone = zone_info(definition);
  if (!zone) return std::nullopt;
  ZoneEntry entry{
      .name = definition->name, .area_m2 = zone_area_m2(zone->plan_area, instance.transform), .kind = zone->zone_kind};
  // The outline is stored flat, so it is placed at height 0 and the resulting height is dropped.
  for (const Vec2 point : zone->outline) {
    const Vec3 world = mat4_transform_point(instance.transform, {point.x, point.y, 0});
    entry.outline.push_back({world.x, world.y});
  }
  return entry;
}

}  // namespace qm
