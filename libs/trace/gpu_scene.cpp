#include "trace/gpu_scene.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "base/check.h"
#include "base/parallel.h"
#include "base/touch_pages.h"
#include "render/light/sky.h"
#include "trace/bsdf.h"

// The twin of the readers of these buffers in ui/gpu/trace/*.glsl; a change here must be made there too.
namespace qm {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr std::size_t kParallelRun = 16'384;
constexpr float kDenseHaze = 1e30f;
constexpr float kClearestTransmittance = 1e-30f;
constexpr int kMaxTextureMoves = 4096;
/// How many slots ahead of the one being written the memory of its scene triangle is asked for.
constexpr std::size_t kShadingPrefetch = 16;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::uint32_t count32(std::size_t n) { return static_cast<std::uint32_t>(n); }

/// Words appended to a buffer that was given its final size at once; a failed allocation is the caller's to report.
template <class Word, class Buffer = GpuWords>
class Writer {
 public:
  explicit Writer(Buffer& words, std::size_t capacity) : words_(words) { words_.reserve(capacity); }

  void add(Word w) { words_.push_back(w); }
  void add(Vec3f v, Word w) {
    add3(v);
    words_.push_back(w);
  }
  std::uint32_t vec4s() const { return count32(words_.size() / 4); }

 private:
  void add3(Vec3f v) {
    if constexpr (std::is_same_v<Word, float>) {
      words_.insert(words_.end(), {v.x, v.y, v.z});
    } else {
      words_.insert(words_.end(), {bits(v.x), bits(v.y), bits(v.z)});
    }
  }
  Buffer& words_;
};

/// The triangle slots; the nodes are the hierarchy's own.
void write_slots(const TraceBvh& tree, GpuScene& out) {
  const std::size_t slots = tree.prepared.size();
  // Written straight through on all cores, each page first by the thread that fills it, while it is in the cache.
  out.bvh_slots.resize(12 * slots);
  advise_large_pages(out.bvh_slots.data(), out.bvh_slots.size() * sizeof(std::uint32_t));
  std::uint32_t* triangles = out.bvh_slots.data();
  parallel_runs(slots, kParallelRun, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      const PreparedTriangle& p = tree.prepared[k];
      std::uint32_t* w = triangles + 12 * k;
      w[0] = bits(p.v0.x), w[1] = bits(p.v0.y), w[2] = bits(p.v0.z);
      w[3] = k < tree.source_index.size() ? tree.source_index[k] : 0;
      w[4] = bits(p.e1.x), w[5] = bits(p.e1.y), w[6] = bits(p.e1.z), w[7] = 0;
      w[8] = bits(p.e2.x), w[9] = bits(p.e2.y), w[10] = bits(p.e2.z), w[11] = 0;
    }
  });
}

float light_probability(const TraceScene& scene, std::uint32_t triangle, std::uint8_t side) {
  if (scene.light_pmf.empty()) return 0;
  const auto found = scene.light_pmf.find(light_key(triangle, side));
  return found == scene.light_pmf.end() ? 0.0f : found->second;
}

/// The shading record of a slot whose triangle has `shading` and `area`, its light probabilities zero.
void write_gpu_shading(std::uint32_t* w, const TriangleShading& s, float area) {
  static_assert(sizeof(Vec3f) == 12 && sizeof(s.uv_front) == 24 && sizeof(s.uv_back) == 24);
  std::memcpy(w, &s.normals[0], 12), w[3] = s.material_front;
  std::memcpy(w + 4, &s.normals[1], 12), w[7] = s.material_back;
  std::memcpy(w + 8, &s.normals[2], 12), w[11] = s.flags;
  std::memcpy(w + 12, s.uv_front.data(), 24);
  std::memcpy(w + 18, s.uv_back.data(), 24);
  w[kGpuShadingProbability] = w[kGpuShadingProbability + 1] = 0;
  w[26] = bits(area);
  w[27] = 0;
}

/// One bit for each scene triangle, for the few that a scene's lights name.
class TriangleMarks {
 public:
  explicit TriangleMarks(std::size_t triangles) : count_(triangles), bits_((triangles + 63) / 64) {}
  /// Marks nothing for a triangle beyond the count.
  void mark(std::uint64_t t) {
    if (t < count_) bits_[t / 64] |= std::uint64_t{1} << (t % 64);
  }
  bool has(std::uint32_t t) const { return t < count_ && (bits_[t / 64] >> (t % 64) & 1) != 0; }

 private:
  std::size_t count_;
  std::vector<std::uint64_t> bits_;
};

/// The last slot that names each triangle that a light lies on: one pass straight through the slots for the few
/// triangles of the lights.
std::unordered_map<std::uint32_t, std::uint32_t> light_slots(const TraceScene& scene) {
  std::unordered_map<std::uint32_t, std::uint32_t> slot_of;
  if (scene.lights.empty()) return slot_of;
  const TraceBvh& tree = scene.bvh;
  const std::size_t named = std::min(tree.prepared.size(), tree.source_index.size());
  TriangleMarks lit(scene.triangles.size());
  for (const EmissiveLight& light : scene.lights) lit.mark(light.triangle);
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> found((named + kParallelRun - 1) / kParallelRun);
  parallel_runs(named, kParallelRun, [&](std::size_t begin, std::size_t end) {
    auto& run = found[begin / kParallelRun];
    for (std::size_t k = begin; k < end; ++k) {
      if (const std::uint32_t t = tree.source_index[k]; lit.has(t)) run.emplace_back(t, count32(k));
    }
  });
  for (const auto& run : found) {
    for (const auto& [t, k] : run) slot_of[t] = k;
  }
  return slot_of;
}

/// Each distinct shared image in the order the materials name it, and the index that each material slot takes.
struct TextureIndex {
  std::vector<const DecodedTexture*> textures;
  std::vector<std::array<std::uint32_t, 4>> slots;  ///< For each material.
};

TextureIndex index_textures(const std::vector<TraceMaterial>& materials) {
  TextureIndex index;
  std::unordered_map<const DecodedTexture*, std::uint32_t> seen;
  index.slots.reserve(materials.size());
  for (const TraceMaterial& m : materials) {
    std::array<std::uint32_t, 4> slot{};
    const SharedTexture* textures[4] = {&m.base_texture, &m.metallic_roughness_texture, &m.normal_texture,
                                        &m.emission_texture};
    for (int i = 0; i < 4; ++i) {
      const DecodedTexture* texture = textures[i]->get();
      if (texture == nullptr) {
        slot[i] = kGpuNone;
        continue;
      }
      const auto [at, added] = seen.try_emplace(texture, count32(index.textures.size()));
      if (added) index.textures.push_back(texture);
      slot[i] = at->second;
    }
    index.slots.push_back(slot);
  }
  return index;
}

void write_materials(const TraceScene& scene, const TextureIndex& index, GpuScene& out) {
  Writer<std::uint32_t> w(out.materials_and_lights, out.materials_and_lights.capacity());
  out.material_base = 7 * out.triangle_count + w.vec4s();
  out.material_count = count32(scene.materials.size());
  for (std::size_t m = 0; m < scene.materials.size(); ++m) {
    const TraceMaterial& material = scene.materials[m];
    w.add(Vec3f{material.base.r, material.base.g, material.base.b}, bits(material.alpha));
    for (const float f : {material.metallic, material.roughness, material.normal_scale, material.transmission}) {
      w.add(bits(f));
    }
    w.add(Vec3f{material.emission.r, material.emission.g, material.emission.b}, bits(material.ior));
    for (const std::uint32_t t : index.slots[m]) w.add(t);
  }
}

void write_lights(const TraceScene& scene, GpuScene& out) {
  const std::unordered_map<std::uint32_t, std::uint32_t> slot_of = light_slots(scene);
  GpuWords& words = out.materials_and_lights;
  Writer<std::uint32_t> w(words, words.capacity());
  out.light_base = 7 * out.triangle_count + w.vec4s();
  double sum = 0;
  std::size_t last_sum = 0;
  for (const EmissiveLight& light : scene.lights) {
    const auto slot = slot_of.find(light.triangle);
    if (slot == slot_of.end()) continue;
    const TraceTriangle& c = scene.triangles[light.triangle];
    sum += light_probability(scene, light.triangle, light.side);
    w.add(c.p0, bits(static_cast<float>(sum)));
    last_sum = words.size() - 1;
    w.add(c.p1, slot->second);
    w.add(c.p2, light.side);
    ++out.light_count;
  }
  if (out.light_count > 0 && static_cast<float>(sum) < 1) words[last_sum] = bits(1.0f);
}

/// The level of detail that each texture is uploaded at: the largest, until the budget is spent.
std::vector<std::size_t> choose_levels(const std::vector<const DecodedTexture*>& textures) {
  std::vector<std::size_t> levels(textures.size(), 0);
  const auto pixels = [&](std::size_t i) -> std::uint64_t {
    const auto& all = textures[i]->levels;
    return levels[i] < all.size() ? all[levels[i]].pixel_count() : 0;
  };
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < textures.size(); ++i) total += pixels(i);
  for (int move = 0; move < kMaxTextureMoves && total > kGpuTexturePixelBudget; ++move) {
    std::optional<std::size_t> largest;
    for (std::size_t i = 0; i < textures.size(); ++i) {
      if (levels[i] + 1 < textures[i]->levels.size() && (!largest || pixels(i) >= pixels(*largest))) largest = i;
    }
    if (!largest) break;
    total -= pixels(*largest);
    ++levels[*largest];
    total += pixels(*largest);
  }
  return levels;
}

void write_texels(const TextureIndex& index, GpuScene& out) {
  const std::vector<std::size_t> levels = choose_levels(index.textures);
  const std::size_t count = index.textures.size();
  // The levels that are sent: a level without all its pixels keeps a zero header.
  std::vector<const RgbaImage*> sent(count, nullptr);
  std::size_t words = 4 * count;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& all = index.textures[i]->levels;
    const RgbaImage* level = levels[i] < all.size() ? &all[levels[i]] : nullptr;
    if (level == nullptr || level->pixels.size() < 4 * level->pixel_count()) continue;
    sent[i] = level;
    words += level->pixel_count();
  }
  // Written on all cores, each page first by the thread that copies into it.
  out.texels.resize(words);
  advise_large_pages(out.texels.data(), words * sizeof(std::uint32_t));
  std::fill_n(out.texels.data(), 4 * count, 0u);
  out.texture_count = count32(count);
  std::size_t at = 4 * count;
  for (std::size_t i = 0; i < count; ++i) {
    const RgbaImage* level = sent[i];
    if (level == nullptr) continue;
    std::uint32_t* header = &out.texels[4 * i];
    header[0] = count32(at);
    header[1] = level->width;
    header[2] = level->height;
    header[3] = index.textures[i]->has_alpha ? 1 : 0;
    // A pixel's four bytes, red first, are its word with red in the low byte.
    static_assert(std::endian::native == std::endian::little);
    std::uint32_t* const to = out.texels.data() + at;
    const std::uint8_t* const from = level->pixels.data();
    parallel_runs(level->pixel_count(), kParallelRun * 16, [&](std::size_t begin, std::size_t end) {
      std::memcpy(to + begin, from + 4 * begin, 4 * (end - begin));
    });
    at += level->pixel_count();
  }
}

struct Texels {
  std::uint32_t width = 1, height = 1;
  std::vector<LinearRgb> texels;
};

/// The scene's environment, halved while it is wider than the graphics card's map and its sides allow it, each
/// halving on all cores. The first halving reads the scene's texels where it has them all, instead of a copy.
Texels resample_environment(const EnvMap& map) {
  Texels out;
  if (map.width == 0 || map.height == 0) {
    out.texels.assign(1, LinearRgb{});
    return out;
  }
  out.width = map.width;
  out.height = map.height;
  const auto halves = [&] {
    return out.width > kGpuMaxEnvWidth && out.width % 2 == 0 && out.height % 2 == 0 && out.height >= 2;
  };
  const std::size_t count = std::size_t{map.width} * map.height;
  const LinearRgb* from = map.texels.data();
  if (map.texels.size() < count || !halves()) {
    out.texels.assign(count, LinearRgb{});
    std::copy_n(map.texels.begin(), std::min(count, map.texels.size()), out.texels.begin());
    from = out.texels.data();
  }
  while (halves()) {
    const std::uint32_t w = out.width / 2, h = out.height / 2, width = out.width;
    std::vector<LinearRgb> half(std::size_t{w} * h);
    parallel_runs(h, 16, [&](std::size_t begin, std::size_t end) {
      for (std::size_t y = begin; y < end; ++y) {
        const LinearRgb* top = from + 2 * y * width;
        const LinearRgb* bottom = top + width;
        for (std::uint32_t x = 0; x < w; ++x) {
          half[y * w + x] = (top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1]) * 0.25f;
        }
      }
    });
    out.texels = std::move(half);
    from = out.texels.data();
    out.width = w;
    out.height = h;
  }
  return out;
}

void write_environment(const EnvMap& map, GpuScene& out) {
  out.env_width = map.width;
  out.env_height = map.height;
  out.envbuf.reserve(4 * map.texels.size() + std::size_t{4} * kGpuSkyViewRows * kGpuSkyViewColumns);
  for (const LinearRgb& t : map.texels) out.envbuf.insert(out.envbuf.end(), {t.r, t.g, t.b, 0.0f});

  const std::size_t w = map.width, h = map.height;
  out.tables.reserve(2 * w * h + 4 * h + 2 + 3 * trace::kEnergyTableSize * trace::kEnergyTableSize);
  const auto append = [&](const std::vector<float>& values) {
    const auto offset = count32(out.tables.size());
    out.tables.insert(out.tables.end(), values.begin(), values.end());
    return offset;
  };
  out.marginal_cdf = append(map.marginal.cdf);
  out.marginal_func = append(map.marginal.func);
  out.marginal_integral = append({map.marginal.integral});
  out.row_cdf = count32(out.tables.size());
  for (const Distribution1D& row : map.rows) append(row.cdf);
  out.row_func = count32(out.tables.size());
  for (const Distribution1D& row : map.rows) append(row.func);
  out.row_integrals = count32(out.tables.size());
  for (const Distribution1D& row : map.rows) out.tables.push_back(row.integral);

  out.energy_tables = count32(out.tables.size());
  constexpr int n = trace::kEnergyTableSize;
  const auto node = [](int i) { return static_cast<float>(i) / (n - 1); };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) out.tables.push_back(energy(node(i), node(j)));
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) out.tables.push_back(energy_schlick(node(i), node(j), 0));
  }
  for (int i = 0; i < n; ++i) out.tables.push_back(energy_avg(node(i)));
}

/// The physical sky seen in every direction, denser in elevation near the horizon. Its rows are worked out on all
/// cores: a hundred thousand directions of the sky would take longer than the rest of a large scene's export. The card
/// reads it down to the horizon and works the sky's ground below out for each ray, from `sky_ground` and the haze.
void write_sky_view(const SkyModel* sky, float intensity, GpuScene& out) {
  out.sky_view = 1;
  out.sky_view_base = count32(out.envbuf.size() / 4);
  const std::size_t base = out.envbuf.size();
  out.envbuf.resize(base + std::size_t{4} * kGpuSkyViewRows * kGpuSkyViewColumns);
  float* const view = out.envbuf.data() + base;
  constexpr float kHorizonRow = (kGpuSkyViewRows - 1) / 2.0f;
  parallel_for(kGpuSkyViewRows, [&](std::size_t row) {
    const auto r = static_cast<std::uint32_t>(row);
    const float s = 1 - static_cast<float>(r) / kHorizonRow;
    const float e = std::copysign(s * s, s) * (kTwoPi / 4);
    const float sin_e = r == kGpuSkyViewRows / 2 ? 0.0f : std::sin(e), cos_e = std::cos(e);
    float* texels = view + std::size_t{4} * kGpuSkyViewColumns * r;
    for (std::uint32_t c = 0; c < kGpuSkyViewColumns; ++c, texels += 4) {
      const float a = static_cast<float>(c) * kTwoPi / kGpuSkyViewColumns;
      const Vec3f direction{std::cos(a) * cos_e, std::sin(a) * cos_e, sin_e};
      const LinearRgb texel = sky != nullptr ? sky_radiance(*sky, direction) * intensity : LinearRgb{};
      texels[0] = texel.r, texels[1] = texel.g, texels[2] = texel.b, texels[3] = 0;
    }
  });
  if (sky != nullptr) {
    out.haze = haze_transmittance(sky->haze, -1).map([](float t) {
      return std::isfinite(t) && t > kClearestTransmittance ? -std::log(t) : kDenseHaze;
    });
    out.sky_ground = sky->ground_radiance * intensity;
    out.sky_ground_fields = sky->patchwork_ground;
  }
}

void write_lighting(const TraceScene& scene, GpuScene& out) {
  out.env_on = scene.environment_lights;
  if (scene.sun.enabled) {
    out.sun_on = 1;
    out.sun_dir = scene.sun.direction;
    out.cos_max = scene.sun.cos_max;
    out.sun_radiance = scene.sun.radiance;
    out.sun_solid_angle = kTwoPi * (1 - scene.sun.cos_max);
  }
  out.ground_on = scene.ground.kind == GroundKind::None ? 0 : 1;
  out.ground_z = scene.ground.z;
  out.ground_albedo = scene.ground.albedo;
  out.ground_fields = scene.ground.kind == GroundKind::Patterned;
  out.bounds_min = scene.bounds_min;
  out.bounds_max = scene.bounds_max;
  out.extent = std::max(length(scene.bounds_max - scene.bounds_min), 1.0f);
}

void write_background(const TraceScene& scene, GpuScene& out) {
  std::visit(
      [&]<class B>(const B& background) {
        if constexpr (std::is_same_v<B, trace_backgrounds::Map>) {
          out.background_kind = GpuBackground::Map;
        } else if constexpr (std::is_same_v<B, trace_backgrounds::Colour>) {
          out.background_kind = GpuBackground::Colour;
          out.background_colour = background.colour;
        } else {
          out.background_kind = GpuBackground::Physical;
          out.sky_intensity = background.intensity;
          write_sky_view(background.sky.get(), background.intensity, out);
        }
      },
      scene.background);
}

/// The view of a list's words as bytes.
template <class T, class Allocator>
ByteView bytes_of(const std::vector<T, Allocator>* words) {
  return words == nullptr ? ByteView{}
                          : ByteView{reinterpret_cast<const std::uint8_t*>(words->data()), words->size() * sizeof(T)};
}

}  // namespace

BvhList<std::uint32_t> slots_of_triangles(const TraceScene& scene, BvhList<std::uint32_t>& records) {
  BvhList<std::uint32_t> slot_of;
  slot_of.resize(scene.triangles.size());
  records.resize(kGpuShadingWords * scene.bvh.prepared.size());
  parallel_join(
      [&] {
        std::uint32_t* const slots = slot_of.data();
        const std::size_t triangles = slot_of.size();
        parallel_runs(triangles, kParallelRun,
                      [&](std::size_t begin, std::size_t end) { std::fill(slots + begin, slots + end, kGpuNone); });
        const BvhList<std::uint32_t>& source = scene.bvh.source_index;
        const std::size_t named = std::min(source.size(), scene.bvh.prepared.size());
        parallel_runs(named, kParallelRun, [&](std::size_t begin, std::size_t end) {
          for (std::size_t k = begin; k < end; ++k) {
            // Slots that share a triangle may be written from two threads: either of them serves.
            if (const std::uint32_t t = source[k]; t < triangles) {
              std::atomic_ref(slots[t]).store(count32(k), std::memory_order_relaxed);
            }
          }
        });
      },
      [&] { touch_pages(records.data(), records.size() * sizeof(std::uint32_t)); });
  return slot_of;
}

void write_triangle_record(const TraceScene& scene, const BvhList<std::uint32_t>& slot_of, std::uint32_t* records,
                           std::size_t i, std::size_t end, float area) {
  if (i + kShadingPrefetch < end) {
    if (const std::uint32_t ahead = slot_of[i + kShadingPrefetch]; ahead != kGpuNone) {
      // A record spans up to three cache lines.
      std::uint32_t* const at = records + kGpuShadingWords * ahead;
      for (const std::size_t word : {0, 14, 27}) __builtin_prefetch(at + word, 1);
    }
  }
  if (const std::uint32_t slot = slot_of[i]; slot != kGpuNone) {
    write_gpu_shading(records + kGpuShadingWords * slot, scene.shading[i], area);
  }
}

void finish_slot_records(const TraceScene& scene, const BvhList<std::uint32_t>& slot_of, std::uint32_t* records,
                         bool shared_slots) {
  const std::size_t shaded = std::min(scene.triangles.size(), scene.shading.size());
  for (std::size_t i = shaded; i < slot_of.size(); ++i) {
    if (slot_of[i] != kGpuNone) std::fill_n(records + kGpuShadingWords * slot_of[i], kGpuShadingWords, 0u);
  }
  for (const auto& [key, probability] : scene.light_pmf) {
    const std::uint64_t t = key / 2;
    if (t >= shaded || slot_of[t] == kGpuNone) continue;
    records[kGpuShadingWords * slot_of[t] + kGpuShadingProbability + key % 2] = bits(probability);
  }
  if (!shared_slots) return;
  const TraceBvh& tree = scene.bvh;
  const std::size_t slots = tree.prepared.size(), named = std::min(slots, tree.source_index.size());
  parallel_runs(slots, kParallelRun, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      const std::uint32_t t = k < named ? tree.source_index[k] : kGpuNone;
      std::uint32_t* const w = records + kGpuShadingWords * k;
      if (t >= shaded) {
        std::fill_n(w, kGpuShadingWords, 0u);
      } else if (const std::uint32_t own = slot_of[t]; own != k) {
        std::copy_n(records + kGpuShadingWords * own, kGpuShadingWords, w);
      }
    }
  });
}

std::array<ByteView, 2> GpuScene::bvh() const { return {bytes_of(bvh_nodes.get()), bytes_of(&bvh_slots)}; }

std::array<ByteView, 2> GpuScene::shade() const {
  return {bytes_of(shading_records.get()), bytes_of(&materials_and_lights)};
}

namespace {

/// The export, given the records of the scene's slots where its build wrote them.
Result<GpuScene, TraceError> export_scene(const SharedTraceScene& shared,
                                          std::shared_ptr<const BvhList<std::uint32_t>> built_records) {
  QM_CHECK(shared != nullptr);
  const TraceScene& scene = *shared;
  const TraceBvh& tree = scene.bvh;
  if (tree.nodes.size() >= (std::size_t{1} << 31) || tree.prepared.size() > std::numeric_limits<std::uint32_t>::max()) {
    return fail(trace_errors::OutOfMemory{});
  }
  try {
    GpuScene out;
    out.node_count = count32(tree.nodes.size());
    out.triangle_count = count32(tree.prepared.size());
    out.triangle_base = 2 * out.node_count;
    out.bvh_nodes = std::shared_ptr<const BvhList<BvhNode>>(shared, &tree.nodes);
    out.materials_and_lights.reserve(16 * scene.materials.size() + 12 * scene.lights.size());
    // The slots wait on the memory's bandwidth, the records of a scene that lacks them on scattered memory: they
    // overlap well. The environment and the sky view need nothing of the geometry and are worked out beside it.
    const auto geometry = [&] {
      parallel_join([&] { write_slots(tree, out); },
                    [&] {
                      if (built_records != nullptr) {
                        QM_CHECK(built_records->size() == kGpuShadingWords * tree.prepared.size());
                        out.shading_records = std::move(built_records);
                        return;
                      }
                      // In the scene's order, while each triangle is at hand.
                      auto records = std::make_shared<BvhList<std::uint32_t>>();
                      const BvhList<std::uint32_t> slot_of = slots_of_triangles(scene, *records);
                      std::uint32_t* const words = records->data();
                      const std::size_t shaded = std::min(scene.triangles.size(), scene.shading.size());
                      parallel_runs(shaded, kParallelRun, [&](std::size_t begin, std::size_t end) {
                        for (std::size_t i = begin; i < end; ++i) {
                          const TraceTriangle& t = scene.triangles[i];
                          write_triangle_record(scene, slot_of, words, i, end,
                                                0.5f * length(cross(t.p1 - t.p0, t.p2 - t.p0)));
                        }
                      });
                      finish_slot_records(scene, slot_of, words, true);
                      out.shading_records = std::move(records);
                    });
    };
    const auto environment = [&] {
      Texels resampled = resample_environment(scene.environment);
      // Sampling tables as the tracer's own map has them, for the map at its exported size.
      const EnvMap map = build_env_map(resampled.width, resampled.height, std::move(resampled.texels)).value();
      write_environment(map, out);
      write_background(scene, out);
    };
    parallel_join(geometry, environment);
    const TextureIndex textures = index_textures(scene.materials);
    write_materials(scene, textures, out);
    write_lights(scene, out);
    write_texels(textures, out);
    write_lighting(scene, out);
    return out;
  } catch (const std::bad_alloc&) {
    return fail(trace_errors::OutOfMemory{});
  } catch (const std::length_error&) {
    return fail(trace_errors::OutOfMemory{});
  }
}

}  // namespace

Result<GpuScene, TraceError> export_gpu_scene(SharedTraceScene scene) { return export_scene(scene, nullptr); }

Result<GpuScene, TraceError> export_gpu_scene(const CardReadyScene& scene) {
  return export_scene(scene.scene_, scene.records_);
}

}  // namespace qm
