/*
 * Holds the table of built-in materials and looks them up by name. Small constexpr helpers build
 * the pattern and the shading part of a row, so that the rows stay short and the table is made at
 * compile time. The rest of the engine reaches it through `material_library` for the whole list
 * and `find_library_material` for one row. Both hand out views of static data, which stay valid
 * for the whole run and are not the caller's to free.
 */
#include <algorithm>

#include "base/text.h"
#include "engine/materials/library.h"

namespace qm {
namespace {

using Pattern = ColorPattern;
using Relief = SurfacePreset;
using OptionalRelief = std::optional<Relief>;

constexpr Rgba8 rgb(std::uint32_t hex) { return Rgba8::from_rgb(hex); }

// One repeat is as wide as it is high.
constexpr LibraryPattern square(Pattern kind, std::uint32_t accent, double inches) {
  return {kind, rgb(accent), inches, inches};
}

// Writing `32.0` keeps the division in floating point: the height is about 10.67 inches, where `32
// / 3` would give 10.
constexpr LibraryPattern bricks(std::uint32_t mortar) { return {Pattern::Brick, rgb(mortar), 16, 32.0 / 3}; }

// Fields that these helpers leave out take the defaults of `LibraryPbr`, such as 0 for metallic
// and 1.5 for the index of refraction. A changed default therefore changes many rows.
constexpr LibraryPbr surface(float roughness, OptionalRelief relief = {}) {
  return {.roughness = roughness, .relief = relief};
}

constexpr LibraryPbr metal(float roughness, OptionalRelief relief = {}) {
  return {.metallic = 1, .roughness = roughness, .relief = relief};
}

// Transmission belongs to the shading values and is separate from the row's alpha. The rows that
// use `glass` or `water` also set an alpha below 1.
constexpr LibraryPbr glass(float roughness, OptionalRelief relief = {}) {
  return {.roughness = roughness, .transmission = 1, .relief = relief};
}

// 1.33 is the refractive index of water, in place of the default 1.5.
constexpr LibraryPbr water(float roughness) {
  return {.roughness = roughness, .transmission = 1, .ior = 1.33f, .relief = Relief::Water};
}

// Both emission fields are given, because the strength is 0 by default.
constexpr LibraryPbr kGlowing{.roughness = 0.4f, .emission = rgb(0xfff8eb), .emission_strength = 6};
// Uses the relief of concrete, so as a library material it asks for the same map names as
// "Concrete" does.
constexpr LibraryPbr kRusted{.metallic = 0.25f, .roughness = 0.75f, .relief = Relief::Concrete};
// 120 / 2.54 gives 47.244 inches.
constexpr double kSlabInches = 47.24409448818898;  // 120 cm

// The columns are name, colour, alpha, pattern and shading values, matched by position. A row that
// needs a later column must fill the earlier ones, so `1` stands for opaque and `{}` for no
// pattern. The order of the rows is the order in which they are offered. Names must differ by more
// than case, since a lookup stops at the first match.
constexpr LibraryMaterial kLibrary[]{
    {"White", rgb(0xf5f5f2)},
    {"Charcoal", rgb(0x34363a)},
    {"Stone Gray", rgb(0x96948e)},
    {"Brick Red", rgb(0x9c4030)},
    {"Terracotta", rgb(0xc46e46)},
    {"Sand", rgb(0xdec896)},
    {"Sunflower", rgb(0xf0c43c)},
    {"Leaf Green", rgb(0x609646)},
    {"Sky Blue", rgb(0x6ea0dc)},
    {"Navy", rgb(0x283c6e)},
    {"Glass", rgb(0x96bed7), 0.35f, {}, glass(0.02f)},
    {"Water", rgb(0x3c78aa), 0.6f, {}, water(0.03f)},
    {"Brick", rgb(0x964634), 1, bricks(0xcdc6ba), surface(0.85f)},
    {"Wood", rgb(0xaa7846), 1, square(Pattern::Wood, 0x784e28, 24)},
    {"Floor Tiles", rgb(0xe1ded6), 1, square(Pattern::Tiles, 0x96918a, 24)},
    {"Concrete", rgb(0xa09e98), 1, square(Pattern::Noise, 0x807e78, 48), surface(0.9f, Relief::Concrete)},
    {"Checker", rgb(0xf0f0f0), 1, square(Pattern::Checker, 0x282828, 32)},
    {"Brushed Steel", rgb(0xc4c5c6), 1, {}, metal(0.38f, Relief::Brushed)},
    {"Aluminium", rgb(0xf5f6f6), 1, {}, metal(0.3f)},
    {"Copper", rgb(0xfad0c0), 1, {}, metal(0.25f)},
    {"Gold", rgb(0xffe29b), 1, {}, metal(0.2f)},
    {"Chrome", rgb(0xdcdee0), 1, {}, metal(0.04f)},
    {"Frosted Glass", rgb(0xdce8ec), 0.55f, {}, glass(0.45f, Relief::Frosted)},
    {"Glossy Plastic", rgb(0xc82828), 1, {}, surface(0.12f)},
    {"Matte Plastic", rgb(0x3c6eaa), 1, {}, surface(0.7f)},
    {"Ceramic Tile", rgb(0xeceae4), 1, square(Pattern::Tiles, 0xa09c96, 24), surface(1, Relief::Tiles)},
    {"Polished Wood", rgb(0x965c34), 1, square(Pattern::Wood, 0x643a1e, 24), surface(0.28f, Relief::Wood)},
    {"Rubber", rgb(0x262628), 1, {}, surface(0.85f, Relief::Rubber)},
    {"Light Panel", rgb(0xfafaf5), 1, {}, kGlowing},
    {"Lawn", rgb(0x547e32), 1, square(Pattern::Grass, 0x82ac4a, 40), surface(0.95f, Relief::Grass)},
    {"Meadow", rgb(0x768a3c), 1, square(Pattern::Grass, 0xcebe68, 60), surface(0.97f, Relief::Grass)},
    {"Gravel", rgb(0xb2aa9a), 1, square(Pattern::Gravel, 0x766e62, 24), surface(0.9f, Relief::Gravel)},
    {"Bark Mulch", rgb(0x5c3a24), 1, square(Pattern::Mulch, 0x98643e, 30), surface(0.95f, Relief::Mulch)},
    {"Decking", rgb(0x966842), 1, square(Pattern::Decking, 0x624026, 36), surface(0.6f, Relief::Decking)},
    {"Paving Slabs", rgb(0xc4beb2), 1, square(Pattern::Paving, 0x78746c, kSlabInches), surface(0.8f, Relief::Paving)},
    {"Brick Paving", rgb(0x964836), 1, bricks(0xb0a696), surface(0.85f, Relief::Brick)},
    {"Pond Water", rgb(0x285c6c), 0.7f, {}, water(0.02f)},
    {"Soil", rgb(0x7e6248), 1, square(Pattern::Soil, 0x523c2a, 24), surface(1, Relief::Soil)},
    {"Corten Steel", rgb(0x8c4826), 1, square(Pattern::Noise, 0x602e18, 24), kRusted},
};

}  // namespace

std::span<const LibraryMaterial> material_library() { return kLibrary; }

// Blanks around `name` are not removed here, so the caller trims typed text first.
const LibraryMaterial* find_library_material(std::string_view name) {
  const auto named = [&](const LibraryMaterial& entry) { return equal_ignoring_ascii_case(entry.name, name); };
  const LibraryMaterial* found = std::ranges::find_if(kLibrary, named);
  // On an array, `find_if` returns a plain pointer, which is one past the last row when nothing
  // matched.
  return found == std::end(kLibrary) ? nullptr : found;
}

}  // namespace qm
