/*
 * Exports traced scenes to the flat word buffers meant for the graphics card and reads those words
 * back, by offset, against the scene they came from. The helpers join a buffer's two byte parts
 * into words, and a small ray walker finds hits from those words alone for comparison with the
 * tracer's own. Small scenes pin down the layout of slots, lights, materials, textures,
 * environment and sky, while a grid of 34,000 triangles compares exports on several thread counts
 * bit by bit. Most base offsets count groups of four words, so a check multiplies by 4 before it
 * indexes words; the offsets into the tables and the texels count single entries.
 */
#include "trace/gpu_scene.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "render/light/sky.h"
#include "trace/bsdf.h"
#include "trace/rng.h"
#include "trace/tests/fixtures/trace_scenes.h"

namespace qm {
namespace {

float as_float(std::uint32_t word) { return std::bit_cast<float>(word); }

// `vec4` counts groups of four words, not words: group 5 starts at word 20. The group's fourth
// word is left out because the layout often packs an integer there, which callers read separately.
Vec3f vec3_at(const GpuWords& words, std::size_t vec4) {
  return {as_float(words[4 * vec4]), as_float(words[4 * vec4 + 1]), as_float(words[4 * vec4 + 2])};
}

/// A buffer as the card receives it, from its parts.
GpuWords joined(const std::array<ByteView, 2>& parts) {
  GpuWords words;
  for (const ByteView part : parts) {
    // An empty part may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (part.empty()) continue;
    const std::size_t at = words.size();
    words.resize(at + part.size() / 4);
    // Copying the bytes, rather than reading the part through a word pointer, asks nothing of the
    // part's alignment.
    std::memcpy(words.data() + at, part.data(), part.size());
  }
  return words;
}

GpuWords bvh_words(const GpuScene& g) { return joined(g.bvh()); }
GpuWords shade_words(const GpuScene& g) { return joined(g.shade()); }

/// The export of a scene of its own.
GpuScene exported(TraceScene scene) {
  return export_gpu_scene(std::make_shared<const TraceScene>(std::move(scene))).value();
}

// `u` and `v` weigh the triangle's second and third corners. `t` is measured in lengths of the
// direction, which need not be a unit vector.
struct WordHit {
  bool hit = false;
  float t = 0, u = 0, v = 0;
  std::uint32_t triangle = 0;
};

/// The nearest hit found by reading nothing but the exported words, as the shader does.
WordHit closest_in_words(const GpuScene& g, Vec3f origin, Vec3f direction) {
  WordHit best;
  // The distance of the nearest hit so far. It only shrinks, so it both rejects farther triangles
  // and prunes boxes that begin beyond it.
  float far = 1e30f;
  if (g.node_count == 0) return best;
  const GpuWords bvh = bvh_words(g);
  const Vec3f inv{1 / direction.x, 1 / direction.y, 1 / direction.z};
  std::vector<std::uint32_t> stack{0};
  while (!stack.empty()) {
    const std::uint32_t at = stack.back();
    stack.pop_back();
    // A node is two groups of four words: the box's low corner with the offset, then its high
    // corner with the packed axis and count. Node 3 therefore starts at group 6, word 24.
    const Vec3f lo = vec3_at(bvh, 2 * at), hi = vec3_at(bvh, 2 * at + 1);
    // Starting at 0 drops boxes wholly behind the origin, and ending at `far` drops those beyond
    // the nearest hit.
    float t0 = 0, t1 = far;
    for (int a = 0; a < 3; ++a) {
      const float o = a == 0 ? origin.x : a == 1 ? origin.y : origin.z;
      const float i = a == 0 ? inv.x : a == 1 ? inv.y : inv.z;
      const float l = ((a == 0 ? lo.x : a == 1 ? lo.y : lo.z) - o) * i;
      const float h = ((a == 0 ? hi.x : a == 1 ? hi.y : hi.z) - o) * i;
      t0 = std::max(t0, std::min(l, h));
      t1 = std::min(t1, std::max(l, h));
    }
    // The small slack keeps boxes whose entry and exit nearly coincide, such as the flat box
    // around a level quad, where rounding could put the exit just before the entry.
    if (t1 * 1.0001f < t0) continue;
    const std::uint32_t offset = bvh[8 * at + 3], packed = bvh[8 * at + 7];
    // The count sits in the low 16 bits, below the split axis, which this walk does not need. It
    // also decides what `offset` means: the first triangle slot in a leaf, the distance to the
    // second child in an inner node.
    const std::uint32_t count = packed & 0xFFFF;
    if (count == 0) {
      // The first child directly follows its parent, so only the second needs an offset. The
      // children are not sorted by distance: that costs some extra visits, but `far` still leaves
      // the nearest hit.
      stack.push_back(at + 1);
      stack.push_back(at + offset);
      continue;
    }
    for (std::uint32_t k = offset; k < offset + count; ++k) {
      // A slot takes three groups: a corner and two edges, with the source triangle's number in
      // the fourth word of the first group.
      const std::size_t base = g.triangle_base + 3 * k;
      const Vec3f v0 = vec3_at(bvh, base), e1 = vec3_at(bvh, base + 1), e2 = vec3_at(bvh, base + 2);
      const Vec3f p = cross(direction, e2);
      const float det = dot(e1, p);
      // A zero determinant means that the ray runs parallel to the triangle's plane or that the
      // triangle has no area; the divisions below need it to be nonzero. Its sign is not tested,
      // so triangles are hit from both sides.
      if (det == 0) continue;
      const Vec3f s = origin - v0;
      const float u = dot(s, p) / det;
      const Vec3f q = cross(s, e1);
      const float v = dot(direction, q) / det;
      const float t = dot(e2, q) / det;
      // Hits at the origin itself are refused, and of two at the same distance the one found first
      // stays.
      if (u < 0 || v < 0 || u + v > 1 || t <= 0 || t >= far) continue;
      far = t;
      best = {true, t, u, v, bvh[4 * base + 3]};
    }
  }
  return best;
}

// A scene with smooth, glass and emissive triangles. The lamp is one quad, so two triangles with
// two lit sides each give the four lights that later tests count. Tests that alter the scene work
// on a copy of it.
SharedTraceScene spheres() {
  SceneBuilder b;
  const std::uint32_t grey = b.material(diffuse_material(0.5f));
  const std::uint32_t lamp = b.material(emitter_material(LinearRgb::grey(4)));
  b.quad({-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}, grey);
  b.sphere({-10, 0, 10}, 8, grey, kTriSmooth);
  b.sphere({10, 0, 10}, 8, grey, kTriGlass | kTriThin, 2);
  b.quad({-5, -5, 40}, {5, -5, 40}, {5, 5, 40}, {-5, 5, 40}, lamp);
  b.uniform_environment({0.2f, 0.3f, 0.4f});
  return b.finish();
}

TEST(GpuScene, WordsFindTheSameHitsAsTheHierarchy) {
  const SharedTraceScene scene = spheres();
  const GpuScene g = export_gpu_scene(scene).value();
  // The offsets that the word walker relies on are asserted first: two groups for each node, so
  // triangles begin at `2 * node_count`, then 8 words for each node and 12 for each prepared
  // triangle.
  ASSERT_EQ(g.node_count, scene->bvh.nodes.size());
  ASSERT_EQ(g.triangle_base, 2 * g.node_count);
  EXPECT_EQ(bvh_words(g).size(), 8 * scene->bvh.nodes.size() + 12 * scene->bvh.prepared.size());
  // The nodes are sent as the scene holds them.
  EXPECT_EQ(g.bvh_nodes.get(), &scene->bvh.nodes);
  // A fixed seed repeats the same rays on each run, and braced lists evaluate their draws from
  // left to right, so a failing index can be traced again.
  Pcg32 random(7, 3);
  int hits = 0;
  for (int i = 0; i < 2000; ++i) {
    const Vec3f origin{random.uniform() * 100 - 50, random.uniform() * 100 - 50, 30 + random.uniform() * 20};
    const Vec3f target{random.uniform() * 40 - 20, random.uniform() * 20 - 10, random.uniform() * 20};
    // Left unnormalised, so a hit at the target itself has `t` equal to 1; both walkers measure in
    // the same unit.
    const Vec3f direction = target - origin;
    const ClosestHit cpu = record_closest_hit(scene->bvh, origin, direction, 0, 1e30f);
    const WordHit gpu = closest_in_words(g, origin, direction);
    ASSERT_EQ(gpu.hit, cpu.hit) << i;
    if (!cpu.hit) continue;
    ++hits;
    EXPECT_EQ(gpu.triangle, cpu.triangle) << i;
    EXPECT_NEAR(gpu.t, cpu.t, 1e-5f * cpu.t) << i;
  }
  // Rays that miss in both walkers skip the comparisons, so this makes sure that enough of them
  // were really compared.
  EXPECT_GT(hits, 1500);
}

// Shading records are stored by hierarchy slot, not by triangle number, so each slot is looked up
// through `source_index` before it is compared.
TEST(GpuScene, ShadingRecordsFollowTheSlots) {
  const SharedTraceScene scene = spheres();
  const GpuScene g = export_gpu_scene(scene).value();
  const GpuWords shade = shade_words(g);
  ASSERT_EQ(g.material_base, 7 * g.triangle_count);
  for (std::uint32_t k = 0; k < g.triangle_count; ++k) {
    const std::uint32_t t = scene->bvh.source_index[k];
    const TriangleShading& s = scene->shading[t];
    // Each record is 7 groups, or 28 words: three normals with an integer behind each, six front
    // and six back texture coordinates from word 12, two light probabilities at 24 and 25, and the
    // area at 26. The front corner 2 starts at 12 + 2 × 2 = 16.
    const std::size_t at = 7 * k;
    EXPECT_EQ(vec3_at(shade, at + 1), s.normals[1]);
    EXPECT_EQ(shade[4 * at + 3], s.material_front);
    EXPECT_EQ(shade[4 * at + 11], s.flags);
    EXPECT_EQ(as_float(shade[4 * at + 16]), s.uv_front[2].x);
    EXPECT_EQ(as_float(shade[4 * at + 23]), s.uv_back[2].y);
    const TraceTriangle& c = scene->triangles[t];
    EXPECT_FLOAT_EQ(as_float(shade[4 * at + 26]), 0.5f * length(cross(c.p1 - c.p0, c.p2 - c.p0)));
    const auto pmf = scene->light_pmf.find(light_key(t, 0));
    // A triangle side that is no light has no entry in the table and must be exported with
    // probability 0.
    EXPECT_EQ(as_float(shade[4 * at + 24]), pmf == scene->light_pmf.end() ? 0 : pmf->second);
  }
  // Each side of the lamp's two triangles is a light that points back at its slot.
  ASSERT_EQ(g.light_count, 4u);
  EXPECT_EQ(g.light_base, g.material_base + 4 * g.material_count);
  for (std::uint32_t j = 0; j < g.light_count; ++j) {
    // A light takes three groups: the triangle's corner with the running sum of probabilities,
    // then a group whose fourth word is the slot, then one more.
    const std::size_t at = g.light_base + 3 * j;
    const std::uint32_t slot = shade[4 * (at + 1) + 3];
    EXPECT_EQ(scene->bvh.source_index[slot], scene->lights[j].triangle);
    EXPECT_EQ(vec3_at(shade, at), scene->triangles[scene->lights[j].triangle].p0);
  }
  // The fourth light starts 9 groups after the first, and as the last one its running sum must
  // come to 1.
  EXPECT_EQ(as_float(shade[4 * (g.light_base + 9) + 3]), 1.0f);
}

TEST(GpuScene, SlotsSharingATriangleCopyItsRecordAndSlotsWithoutOneAreZero) {
  TraceScene scene = *spheres();
  auto& source = scene.bvh.source_index;
  ASSERT_GT(source.size(), 3u);
  // Three departures from one slot per triangle: slot 1 repeats slot 0's triangle, slot 2 names a
  // number one past the last triangle, and the shortened list leaves the last prepared slot with
  // no entry at all.
  source[1] = source[0];
  source[2] = static_cast<std::uint32_t>(scene.triangles.size());
  source.pop_back();
  const GpuWords shade = shade_words(exported(scene));
  const auto record = [&](std::size_t slot) {
    return std::vector<std::uint32_t>(shade.begin() + 28 * slot, shade.begin() + 28 * slot + 28);
  };
  EXPECT_EQ(record(0), record(1));
  const TraceTriangle& c = scene.triangles[source[0]];
  EXPECT_EQ(as_float(record(0)[26]), 0.5f * length(cross(c.p1 - c.p0, c.p2 - c.p0)));
  EXPECT_THAT(record(2), testing::Each(0u));
  EXPECT_THAT(record(scene.bvh.prepared.size() - 1), testing::Each(0u));
  // Slot 3 comes right after a zeroed record, so it shows that the slots behind one keep their
  // places.
  EXPECT_EQ(record(3)[3], scene.shading[source[3]].material_front);
}

// The probability belongs to the triangle's side, so a triangle named by three slots carries it
// whole in each of them, not split in three.
TEST(GpuScene, SlotsSharingAnEmissiveTriangleEachCarryItsLightProbabilities) {
  TraceScene scene = *spheres();
  const std::uint32_t lamp = scene.lights.front().triangle;
  const float front = scene.light_pmf.at(light_key(lamp, 0)), back = scene.light_pmf.at(light_key(lamp, 1));
  ASSERT_GT(front, 0);
  ASSERT_GT(back, 0);
  auto& source = scene.bvh.source_index;
  const auto own = static_cast<std::size_t>(std::find(source.begin(), source.end(), lamp) - source.begin());
  ASSERT_LT(own, source.size());
  // The first and the last slot name the lamp too, besides its own.
  const std::size_t before = own == 0 ? 1 : 0, after = own + 1 == source.size() ? own - 1 : source.size() - 1;
  // If the two were the same slot, the lamp would be named by only two slots and the case of three
  // would go untested.
  ASSERT_NE(before, after);
  source[before] = source[after] = lamp;
  const GpuWords shade = shade_words(exported(scene));
  for (const std::size_t slot : {before, own, after}) {
    EXPECT_EQ(as_float(shade[28 * slot + 24]), front) << slot;
    EXPECT_EQ(as_float(shade[28 * slot + 25]), back) << slot;
    EXPECT_TRUE(std::equal(shade.begin() + 28 * slot, shade.begin() + 28 * slot + 28, shade.begin() + 28 * own));
  }
}

/// Right triangles on a grid at two heights, legs of 1 to 3 along x and 1 to 5 along y, so that every corner, edge
/// and area is exact in floats; every 97th is a lamp. Enough of them that the export's loops run in many pieces.
struct GridTriangle {
  Vec3f p0;
  float a = 0, b = 0;
  bool lamp = false;
  std::uint8_t flags = 0;
};

GridTriangle grid_triangle(std::uint32_t i) {
  // Triangle 582, for example, lies in column 82 of row 2, so at x 164 and y 4; 582 / 7 is 83,
  // which is odd, so its height is 8. Its legs are 1 and 3, it is a lamp since 582 is 6 × 97, and
  // its flags are 6.
  return {{2.0f * static_cast<float>(i % 250), 2.0f * static_cast<float>(i / 250), (i / 7) % 2 == 0 ? 0.0f : 8.0f},
          static_cast<float>(1 + i % 3),
          static_cast<float>(1 + i % 5),
          i % 97 == 0,
          static_cast<std::uint8_t>(i % 16)};
}

constexpr std::uint32_t kGridTriangles = 34'000;

TraceScene grid_scene() {
  SceneBuilder b;
  // The order matters: grey must become material 0 and the lamp material 1, as `expect_slot`
  // writes those numbers out.
  const std::uint32_t grey = b.material(diffuse_material(0.5f));
  const std::uint32_t lamp = b.material(emitter_material(LinearRgb::grey(3)));
  for (std::uint32_t i = 0; i < kGridTriangles; ++i) {
    const GridTriangle g = grid_triangle(i);
    // The corners run along x and then y, so every flat normal is exactly (0, 0, 1), which the
    // expected records take for granted.
    b.triangle({g.p0, g.p0 + Vec3f{g.a, 0, 0}, g.p0 + Vec3f{0, g.b, 0}}, g.lamp ? lamp : grey, g.flags);
  }
  return *b.finish();
}

/// Words written one after the other, as the exported buffers hold them.
template <std::size_t N>
struct Words {
  std::array<std::uint32_t, N> words{};
  std::size_t size = 0;

  Words& add(std::uint32_t w) {
    // Nothing checks the bound, so a caller must not add more than `N` words.
    words[size++] = w;
    return *this;
  }
  Words& add(float f) { return add(std::bit_cast<std::uint32_t>(f)); }
  Words& add(Vec3f v, std::uint32_t w) { return add(v.x).add(v.y).add(v.z).add(w); }
  bool at(const GpuWords& buffer, std::size_t offset) const {
    // Compares all `N` words, including any never added, which are still zero. An untouched
    // `Words` therefore expects a zeroed stretch. The comparison is of bits, so 0 and −0 differ.
    return std::equal(words.begin(), words.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
  }
};

/// The words that slot `k` must carry, from the grid's geometry: its own triangle's corner and edges in the hierarchy,
/// and the record of the triangle `t` that it names (zero where it names none, or one without shading).
void expect_slot(const GpuScene& g, const GpuWords& bvh, const GpuWords& shade, const TraceScene& scene,
                 std::uint32_t k, std::uint32_t own, std::uint32_t t) {
  // The corner and edges come from `own`, the triangle that the slot was built for, while its
  // number and shading record come from `t`. The two differ once a test renames a slot.
  const GridTriangle mine = grid_triangle(own);
  Words<12> slot;
  slot.add(mine.p0, t).add(Vec3f{mine.a, 0, 0}, 0u).add(Vec3f{0, mine.b, 0}, 0u);
  // A failed assertion here leaves only this helper; the caller's loop goes on to the next slot.
  ASSERT_TRUE(slot.at(bvh, 4 * (g.triangle_base + 3 * std::size_t{k}))) << k;

  Words<28> record;
  if (t < std::min<std::size_t>(kGridTriangles, scene.shading.size())) {
    const GridTriangle named = grid_triangle(t);
    const std::uint32_t material = named.lamp ? 1 : 0;
    for (const std::uint32_t w : {material, material, std::uint32_t{named.flags}}) record.add(Vec3f{0, 0, 1}, w);
    for (int side = 0; side < 2; ++side) {
      for (const float f : {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}) record.add(f);
    }
    // A glass lamp lights the scene from its front alone.
    for (std::uint8_t side = 0; side < 2; ++side) {
      const bool lights = named.lamp && (side == 0 || (named.flags & kTriGlass) == 0);
      const auto pmf = scene.light_pmf.find(light_key(t, side));
      // An entry must exist exactly where the side lights the scene, so a missing one and a
      // surplus one both fail.
      ASSERT_EQ(pmf != scene.light_pmf.end(), lights) << t;
      record.add(lights ? pmf->second : 0.0f);
    }
    // Half the product of the legs, exact in floats: 3 and 5 give 7.5. The last word pads the
    // record to 28.
    record.add(named.a * named.b / 2).add(0u);
  }
  ASSERT_TRUE(record.at(shade, 28 * std::size_t{k})) << k;
}

TEST(GpuScene, ManySlotsCarryTheirTrianglesAlikeOnAnyNumberOfThreads) {
  const TraceScene built = grid_scene();
  TraceScene shared = built;
  const auto& own = built.bvh.source_index;
  auto& named = shared.bvh.source_index;
  const std::uint32_t slots = static_cast<std::uint32_t>(named.size());
  // Each triangle has exactly one slot, so `own` can tell for every slot whose geometry it holds.
  ASSERT_EQ(slots, kGridTriangles);
  // Slots far apart share a triangle, some name none, and a lamp is named by the first and the last slot too.
  for (std::uint32_t k = 0; k + 1 < slots; k += 4999) named[k + 1] = named[k];
  for (std::uint32_t k = 3; k < slots; k += 7001) named[k] = kGridTriangles + k;
  const std::uint32_t lamp = 97 * 300;
  // Renaming the ends after the copies above leaves slot 1 with the triangle that slot 0 was built
  // for.
  named.front() = named.back() = lamp;
  // Without sharing: some slots name no triangle; or the last triangles have no shading.
  TraceScene unnamed = built;
  for (std::uint32_t k = 3; k < slots; k += 7001) unnamed.bvh.source_index[k] = kGridTriangles + k;
  TraceScene unshaded = built;
  // Triangles from 30,000 on lose their shading, so their slots must carry zero records, though
  // lamps among them are still counted as lights.
  unshaded.shading.resize(kGridTriangles - 4000);

  for (const TraceScene* scene : std::initializer_list<const TraceScene*>{&built, &shared, &unnamed, &unshaded}) {
    const GpuScene alone = [&] {
      std::optional<GpuScene> g;
      // One thread gives the reference. It is itself checked against the grid's geometry, so the
      // later comparisons with other thread counts do more than show that runs agree with each
      // other.
      with_threads(1, [&] { g = exported(*scene); });
      return *std::move(g);
    }();
    const TraceBvh& tree = scene->bvh;
    ASSERT_EQ(alone.node_count, tree.nodes.size());
    const GpuWords bvh = bvh_words(alone), shade = shade_words(alone);
    ASSERT_EQ(bvh.size(), 8 * tree.nodes.size() + 12 * std::size_t{slots});
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
      const BvhNode& n = tree.nodes[i];
      Words<8> node;
      // The axis goes above the 16 bits of the count: axis 2 with 4 triangles packs to 2 × 65536 +
      // 4 = 131076.
      node.add(n.min, n.offset).add(n.max, std::uint32_t{n.axis} << 16 | n.count);
      ASSERT_TRUE(node.at(bvh, 8 * i)) << i;
    }
    for (std::uint32_t k = 0; k < slots; ++k) expect_slot(alone, bvh, shade, *scene, k, own[k], tree.source_index[k]);

    // Each lamp side is a light that points at the last slot that names its triangle.
    std::vector<std::uint32_t> last(kGridTriangles, kGpuNone);
    for (std::uint32_t k = 0; k < slots; ++k) {
      // Slots are walked upwards, so a later one overwrites an earlier one. The test keeps the
      // made-up triangle numbers from indexing past the end, and a triangle that no slot names
      // stays at `kGpuNone`.
      if (tree.source_index[k] < kGridTriangles) last[tree.source_index[k]] = k;
    }
    ASSERT_EQ(alone.light_count, scene->lights.size());
    for (std::uint32_t j = 0; j < alone.light_count; ++j) {
      const std::uint32_t t = scene->lights[j].triangle;
      EXPECT_EQ(shade[4 * (alone.light_base + 3 * j + 1) + 3], last[t]) << j;
      EXPECT_EQ(vec3_at(shade, alone.light_base + 3 * j), grid_triangle(t).p0) << j;
    }
    // Different thread counts may cut the loops at different places; a word that depended on a cut
    // would differ from the reference.
    for (const int threads : {3, 16}) {
      with_threads(threads, [&] {
        const GpuScene g = exported(*scene);
        EXPECT_EQ(bvh_words(g), bvh) << threads;
        EXPECT_EQ(shade_words(g), shade) << threads;
        EXPECT_EQ(g.light_base, alone.light_base);
        EXPECT_EQ(g.light_count, alone.light_count);
      });
    }
  }
}

TEST(GpuScene, SceneBuiltForTheCardLendsItTheSameRecords) {
  // The build writes each record beside the lights, the export of a scene built without them on its own: the two
  // agree word for word, also where the last triangles have no shading.
  TraceScene unshaded = grid_scene();
  unshaded.shading.resize(kGridTriangles - 4000);
  // Indexed again because dropping the shading changes what the hierarchy and lights are built
  // from; the card's build below starts from the same shortened scene.
  ASSERT_TRUE(index_trace_scene(unshaded));
  for (const TraceScene& scene : {grid_scene(), unshaded}) {
    const GpuScene plain = exported(scene);
    ASSERT_EQ(plain.light_count, scene.lights.size());
    for (const int threads : {1, 3, 16}) {
      with_threads(threads, [&] {
        const CardReadyScene card = index_trace_scene_for_card(scene).value();
        EXPECT_EQ(card.scene()->lights, scene.lights);
        EXPECT_EQ(card.scene()->light_cdf, scene.light_cdf);
        const GpuScene g = export_gpu_scene(card).value();
        EXPECT_EQ(shade_words(g), shade_words(plain)) << threads;
        EXPECT_EQ(bvh_words(g), bvh_words(plain)) << threads;
        // The scene taken out of the card-ready wrapper goes through the ordinary export and must
        // give the same words.
        EXPECT_EQ(shade_words(export_gpu_scene(card.scene()).value()), shade_words(plain)) << threads;
      });
    }
  }
}

TEST(GpuScene, LastLightIsRaisedToOneButNeverLowered) {
  // Four lights of 0.249975 sum to 0.9999, which is raised to 1 so that the running sums leave no
  // gap below it. Four of 0.3 reach 1.2, which stays.
  for (const auto& [pmf, last] : {std::pair{0.249975f, 1.0f}, std::pair{0.3f, 1.2f}}) {
    TraceScene scene = *spheres();
    for (const EmissiveLight& light : scene.lights) scene.light_pmf[light_key(light.triangle, light.side)] = pmf;
    // A light of a triangle the scene does not have is left out.
    scene.lights.push_back({static_cast<std::uint32_t>(scene.triangles.size()), 0});
    const GpuScene g = exported(scene);
    const GpuWords shade = shade_words(g);
    ASSERT_EQ(g.light_count, 4u);
    EXPECT_FLOAT_EQ(as_float(shade[4 * g.light_base + 3]), pmf);
    EXPECT_FLOAT_EQ(as_float(shade[4 * (g.light_base + 9) + 3]), last);
  }
}

// Each call makes a new shared image, so two calls with equal sizes give two textures, not one.
// The levels run from largest to smallest and must not be empty, as the first sets the texture's
// size.
SharedTexture texture(std::vector<std::pair<std::uint32_t, std::uint32_t>> levels, bool alpha = false) {
  auto t = std::make_shared<DecodedTexture>();
  for (const auto& [w, h] : levels) {
    RgbaImage image{w, h, Bytes(std::size_t{4} * w * h, 0)};
    // The pattern wraps at 256 and starts from the level's width, so levels of different widths
    // begin with different bytes.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7 + w);
    t->levels.push_back(std::move(image));
  }
  t->width = levels.front().first;
  t->height = levels.front().second;
  t->has_alpha = alpha;
  return t;
}

TEST(GpuScene, TexturesAreNumberedOncePerSharedImage) {
  SceneBuilder b;
  const SharedTexture wood = texture({{3, 2}, {1, 1}}, true), leaf = texture({{2, 2}});
  TraceMaterial first = diffuse_material(0.5f), second = diffuse_material(0.5f), plain = diffuse_material(0.5f);
  first.base_texture = wood;
  first.normal_texture = leaf;
  second.emission_texture = wood;
  for (const TraceMaterial& m : {first, second, plain}) b.material(m);
  const GpuScene g = export_gpu_scene(b.finish()).value();
  ASSERT_EQ(g.material_count, 3u);
  const GpuWords shade = shade_words(g);
  const auto slots = [&](std::uint32_t m) {
    // A material takes four groups, and the last holds its four texture numbers. By the
    // expectations below, the base texture is first, the normal texture third and the emission
    // texture fourth.
    const std::size_t at = 4 * (g.material_base + 4 * m + 3);
    return std::vector<std::uint32_t>(shade.begin() + at, shade.begin() + at + 4);
  };
  EXPECT_THAT(slots(0), testing::ElementsAre(0u, kGpuNone, 1u, kGpuNone));
  EXPECT_THAT(slots(1), testing::ElementsAre(kGpuNone, kGpuNone, kGpuNone, 0u));
  EXPECT_THAT(slots(2), testing::Each(kGpuNone));
  ASSERT_EQ(g.texture_count, 2u);
  // Each texture has a header of four words: where its texels start, its width, its height and
  // whether it has alpha. Two headers take 8 words, so the 3 × 2 image starts at 8 and the 2 × 2
  // image at 8 + 6 = 14.
  EXPECT_THAT(std::vector(g.texels.begin(), g.texels.begin() + 8), testing::ElementsAre(8, 3, 2, 1, 14, 2, 2, 0));
  // 14 + 4 = 18, so the 1 × 1 second level of the first texture is not sent along.
  ASSERT_EQ(g.texels.size(), 18u);
  const std::uint8_t* p = wood->levels[0].at(1, 0);
  // The first byte goes lowest: the bytes 31, 38, 45 and 52 make 0x342D261F. The last is widened
  // to unsigned first, as shifting it as an int could reach the sign bit.
  EXPECT_EQ(g.texels[9], p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24);
}

TEST(GpuScene, TexturesOverTheBudgetHalveTheLargestLast) {
  // Two equal textures fill the budget exactly; one more pixel moves the later one down a level.
  for (const bool over : {false, true}) {
    SceneBuilder b;
    TraceMaterial m = diffuse_material(0.5f);
    m.base_texture = texture({{4096, 3072}, {2048, 1536}});
    m.normal_texture = texture({{4096, 3072}, {2048, 1536}});
    if (over) m.emission_texture = texture({{1, 1}});
    b.material(m);
    const GpuScene g = export_gpu_scene(b.finish()).value();
    EXPECT_EQ(g.texels[1], 4096u);
    // Words 5 and 6 are the width and height in the second texture's header. Of two equally large
    // textures the later gives way, while the first keeps its full size.
    EXPECT_EQ(g.texels[5], over ? 2048u : 4096u);
    EXPECT_EQ(g.texels[6], over ? 1536u : 3072u);
  }
}

TEST(GpuScene, EmptySceneStillCarriesItsLight) {
  const GpuScene g = exported(TraceScene{});
  EXPECT_TRUE(bvh_words(g).empty());
  EXPECT_TRUE(shade_words(g).empty());
  EXPECT_TRUE(g.texels.empty());
  EXPECT_EQ(g.env_width, 1u);
  EXPECT_EQ(g.env_height, 1u);
  // The general size, 2wh + 4h + 2082, for an environment of one texel.
  EXPECT_EQ(g.tables.size(), 2u + 4 + 2082);
  EXPECT_EQ(g.extent, 1.0f);
  // The energy tables are the lookups at their grid nodes: row by roughness, column by cosine.
  EXPECT_EQ(g.tables[g.energy_tables + 32 * 5 + 9], energy(5 / 31.0f, 9 / 31.0f));
  EXPECT_EQ(g.tables[g.energy_tables + 1024 + 32 * 31 + 0], energy_schlick(1, 0, 0));
  EXPECT_EQ(g.tables[g.energy_tables + 2048 + 17], energy_avg(17 / 31.0f));
  EXPECT_EQ(g.tables.size(), g.energy_tables + 2080u);
}

TEST(GpuScene, WideEnvironmentsAreHalvedWhileTheirSidesAreEven) {
  struct Case {
    std::uint32_t width, height, exported_width, exported_height;
  };
  // The first map is halved once. The second has an odd height and stays whole, and the third
  // stops at 2048 × 3, where the height has become odd.
  for (const Case c : {Case{2048, 1024, 1024, 512}, Case{2050, 1025, 2050, 1025}, Case{4096, 6, 2048, 3}}) {
    std::vector<LinearRgb> texels(std::size_t{c.width} * c.height);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = LinearRgb::grey(static_cast<float>(i % 4));
    TraceScene scene;
    scene.environment = build_env_map(c.width, c.height, texels).value();
    const GpuScene g = exported(scene);
    EXPECT_EQ(g.env_width, c.exported_width);
    EXPECT_EQ(g.env_height, c.exported_height);
    const std::uint32_t w = g.env_width, h = g.env_height;
    // Each row has w values, w + 1 running sums and one integral, and the marginal table has h, h
    // + 1 and one: 2wh + 4h + 2 in all, followed by 2080 energy entries.
    ASSERT_EQ(g.tables.size(), 2u * w * h + 4 * h + 2082);
    // A halved texel is the mean of a 2 × 2 block: of (0, 1) or (2, 3) in both rows.
    EXPECT_EQ(g.envbuf[4], c.width == w ? 1.0f : 2.5f);
    if (c.width != w) {
      std::vector<LinearRgb> halved(std::size_t{w} * h);
      for (std::size_t i = 0; i < halved.size(); ++i) halved[i] = LinearRgb::grey(i % 2 == 0 ? 0.5f : 2.5f);
      // The expected tables are built from the averaged texels, so the sampling densities must
      // match the halved map that is exported, not the full one.
      const EnvMap expected = build_env_map(w, h, halved).value();
      EXPECT_EQ(g.tables[g.marginal_integral], expected.marginal.integral);
      EXPECT_EQ(g.tables[g.row_cdf + (w + 1) * (h / 2) + 7], expected.rows[h / 2].cdf[7]);
      EXPECT_EQ(g.tables[g.row_integrals + h - 1], expected.rows[h - 1].integral);
    }
  }
}

TEST(GpuScene, PhysicalSkyExportsItsViewAndHaze) {
  auto sky =
      std::make_shared<SkyModel>(build_sky_model(unit_or(Vec3f{1, 0, 1}, {0, 0, 1}), LinearRgb::grey(0.2f), 2.5f));
  for (const float intensity : {0.0f, 2.0f}) {
    TraceScene scene;
    scene.background = trace_backgrounds::Physical{intensity, sky};
    const GpuScene g = exported(scene);
    ASSERT_EQ(g.sky_view, 1u);
    ASSERT_EQ(g.sky_view_base, 1u);
    // One texel of environment comes first, which is why the sky view starts at texel 1; then 257
    // rows of 512 columns, with four floats to a texel.
    ASSERT_EQ(g.envbuf.size(), 4u * (1 + 257 * 512));
    EXPECT_EQ(g.sky_ground, sky->ground_radiance * intensity) << "the ground below the horizon, worked out by the card";
    EXPECT_FALSE(g.sky_ground_fields) << "only the default grass is in fields";
    const auto texel = [&](std::uint32_t row, std::uint32_t column) {
      const float* t = &g.envbuf[4 * (g.sky_view_base + row * 512 + column)];
      return LinearRgb{t[0], t[1], t[2]};
    };
    EXPECT_EQ(texel(0, 0), sky_radiance(*sky, {0, 0, 1}) * intensity);
    // Row 128 is the horizon, and column 128 of 512 is a quarter turn, facing y. The cosine is
    // written out because in floats it is not quite 0, and the comparison is exact.
    EXPECT_EQ(texel(128, 128), sky_radiance(*sky, {std::cos(kPiF / 2), 1, 0}) * intensity);
    // Half way down from the horizon, an eighth of a turn below it, facing along −x.
    const LinearRgb below = sky_radiance(*sky, {-std::cos(kPiF / 8), 0, -std::sin(kPiF / 8)}) * intensity;
    // The tolerance is relative, so at intensity 0 it is 0 too and the texel must be exactly
    // black.
    EXPECT_NEAR(texel(192, 256).r, below.r, 1e-4f * below.r);
    EXPECT_NEAR(texel(192, 256).b, below.b, 1e-4f * below.b);
    if (intensity == 0) {
      EXPECT_EQ(texel(64, 300), LinearRgb{});
    }
    // The rows are worked out side by side, to the same words.
    std::optional<GpuScene> alone;
    with_threads(1, [&] { alone = exported(scene); });
    EXPECT_EQ(alone->envbuf, g.envbuf);
  }
  struct Case {
    float k, density;
  };
  for (const Case c : {Case{0.001f, 1}, Case{1, 1e30f}, Case{0, 0}}) {
    // Each case changes the haze of its own copy, so the sky used above keeps its values.
    auto hazy = std::make_shared<SkyModel>(*sky);
    hazy->haze = LinearRgb::grey(c.k);
    TraceScene scene;
    scene.background = trace_backgrounds::Physical{1, hazy};
    // The tolerance grows with the expected density, and the case that expects 0 must match it
    // exactly.
    EXPECT_NEAR(exported(scene).haze.g, c.density, 1e-5 * c.density) << c.k;
  }
}

TEST(GpuScene, LightingValuesComeFromTheScene) {
  SceneBuilder b;
  b.quad({0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 4, 0}, b.material(diffuse_material(0.5f)));
  b.sun({0, 0, 1}, LinearRgb::grey(7));
  TraceScene scene = *b.finish();
  scene.ground = {-2, {0.1f, 0.2f, 0.3f}, GroundKind::Patterned};
  scene.background = trace_backgrounds::Colour{{0.5f, 0.25f, 1}};
  const GpuScene g = exported(scene);
  EXPECT_EQ(g.sun_on, 1u);
  EXPECT_NEAR(g.sun_solid_angle, trace::kSunSolidAngle, 1e-9);
  EXPECT_EQ(g.sun_radiance, LinearRgb::grey(7));
  EXPECT_EQ(g.ground_on, 1u);
  EXPECT_EQ(g.ground_z, -2);
  EXPECT_TRUE(g.ground_fields);
  EXPECT_EQ(g.background_kind, GpuBackground::Colour);
  EXPECT_EQ(g.background_colour, (LinearRgb{0.5f, 0.25f, 1}));
  EXPECT_EQ(g.sky_view, 0u);
  // The diagonal of the 3 × 4 rectangle; the ground plane at height −2 does not add to it.
  EXPECT_FLOAT_EQ(g.extent, 5);
}

}  // namespace
}  // namespace qm
