#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/hash.h"
#include "base/parallel.h"
#include "base/tests/fixtures/child_process.h"
#include "base/tests/fixtures/temp_folder.h"
#include "engine/sample_model.h"
#include "image/decode.h"
#include "io/gltf/write_glb.h"
#include "io/import_file.h"
#include "trace/constants.h"
#include "trace/photo.h"
#include "trace/shade.h"

namespace qm {
namespace {

std::vector<float> sample_house(std::uint32_t samples, bool denoise) {
  const Model house = build_sample_model().value();
  TraceSettings settings{.seed = samples, .width = 320, .height = 180, .samples = samples, .max_bounces = 8};
  settings.clamp = 4;
  settings.denoise = denoise;
  const std::atomic<bool> cancel = false;
  return trace_render_photo(house, house.camera, settings, cancel, [](const TraceProgress&) {}).value().render.pixels;
}

/// Squared error over reference² + 0.01, per channel.
double relative_mse(const std::vector<float>& image, const std::vector<float>& reference) {
  double sum = 0;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const double d = image[i] - reference[i];
    sum += d * d / (double{reference[i]} * reference[i] + 0.01);
  }
  return sum / static_cast<double>(image.size());
}

double mean_luminance(const std::vector<float>& image) {
  double sum = 0;
  for (std::size_t p = 0; p < image.size() / 3; ++p) {
    sum += 0.2126 * image[3 * p] + 0.7152 * image[3 * p + 1] + 0.0722 * image[3 * p + 2];
  }
  return sum / static_cast<double>(image.size() / 3);
}

/// The sample house denoised at 16 samples against the raw image at 64, both measured against 1024 samples: the
/// denoised one should have no more relative error (`denoised_over_raw` at most 1) and keep the mean luminance
/// within 2 %.
void photo_denoise_quality(benchmark::State& state) {
  const std::vector<float> reference = sample_house(1024, false);
  double denoised_error = 0, raw_error = 0, luminance = 0;
  for (auto _ : state) {
    const std::vector<float> denoised = sample_house(16, true), raw = sample_house(64, false);
    denoised_error = relative_mse(denoised, reference);
    raw_error = relative_mse(raw, reference);
    luminance = mean_luminance(denoised) / mean_luminance(reference);
  }
  state.counters["denoised_over_raw"] = denoised_error / raw_error;
  state.counters["luminance_ratio"] = luminance;
}
BENCHMARK(photo_denoise_quality)->Unit(benchmark::kSecond)->Iterations(1);

/// The other renderer's side of the comparison below: it loads the house from the file, adds the same ground, sky, sun
/// and camera, and times the sampling of the render.
constexpr std::string_view kPeerScript = R"(
import bpy, json, numpy, sys, time
from mathutils import Vector

# The file importer of Debian 12's build still uses an alias that its numpy has dropped.
numpy.bool = bool

job = json.load(open(sys.argv[sys.argv.index("--") + 1]))
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=job["model"])
scene = bpy.context.scene

bpy.ops.mesh.primitive_plane_add(size=job["ground_size"], location=job["ground_centre"])
ground = bpy.data.materials.new("Ground")
ground.use_nodes = True
surface = ground.node_tree.nodes["Principled BSDF"]
surface.inputs["Base Color"].default_value = job["ground_albedo"] + [1]
surface.inputs["Roughness"].default_value = job["ground_roughness"]
bpy.context.active_object.data.materials.append(ground)

# This renderer's own surface brightens a rough diffuse towards grazing views and lays its specular layer on the full
# diffuse: a level plane of albedo 0.3 and roughness 0.9 comes out 1.07 to 1.33 times as bright as Lambert's law says,
# where ours, whose diffuse keeps only what the layer does not reflect, stays within 1.04 to 1.12 of it. So each
# opaque surface becomes a Lambertian diffuse in base × (1 − metallic) beside the same surface with the base
# base × metallic, which keeps its specular layer and, for a metal, its tint; glass stays as it is.
def lambertian_diffuse(material):
    nodes, links = material.node_tree.nodes, material.node_tree.links
    def feed(socket, into):
        if socket.is_linked:
            links.new(socket.links[0].from_socket, into)
        else:
            into.default_value = socket.default_value
    for surface in [n for n in nodes if n.type == "BSDF_PRINCIPLED"]:
        transmission = surface.inputs["Transmission"]
        if transmission.is_linked or transmission.default_value > 0:
            continue
        surface.distribution = "GGX"
        base, metallic = surface.inputs["Base Color"], surface.inputs["Metallic"]
        diffuse = nodes.new("ShaderNodeBsdfDiffuse")
        diffuse.inputs["Roughness"].default_value = 0
        feed(surface.inputs["Normal"], diffuse.inputs["Normal"])
        # Mixing by the metallic: towards black for the diffuse, from black for the specular layer.
        parts = []
        for black in (2, 1):
            part = nodes.new("ShaderNodeMixRGB")
            feed(metallic, part.inputs["Fac"])
            feed(base, part.inputs[3 - black])
            part.inputs[black].default_value = (0, 0, 0, 1)
            parts.append(part)
        links.new(parts[0].outputs["Color"], diffuse.inputs["Color"])
        if base.is_linked:
            links.remove(base.links[0])
        links.new(parts[1].outputs["Color"], base)
        targets = [link.to_socket for link in surface.outputs["BSDF"].links]
        both = nodes.new("ShaderNodeAddShader")
        links.new(diffuse.outputs["BSDF"], both.inputs[0])
        links.new(surface.outputs["BSDF"], both.inputs[1])
        result = both.outputs["Shader"]
        alpha = surface.inputs["Alpha"]
        if alpha.is_linked or alpha.default_value < 1:
            # The coverage now applies to both layers at once.
            cover = nodes.new("ShaderNodeMixShader")
            feed(alpha, cover.inputs["Fac"])
            if alpha.is_linked:
                links.remove(alpha.links[0])
            alpha.default_value = 1
            links.new(nodes.new("ShaderNodeBsdfTransparent").outputs["BSDF"], cover.inputs[1])
            links.new(result, cover.inputs[2])
            result = cover.outputs["Shader"]
        for target in targets:
            links.new(result, target)

for material in bpy.data.materials:
    if material.use_nodes:
        lambertian_diffuse(material)

world = bpy.data.worlds.new("Sky")
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = job["sky"] + [1]
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 1
scene.world = world

sun = bpy.data.lights.new("Sun", type="SUN")
sun.energy = job["sun_irradiance"]
sun.angle = job["sun_angle"]
sun.color = job["sun_colour"]
holder = bpy.data.objects.new("Sun", sun)
holder.rotation_euler = Vector(job["sun_direction"]).to_track_quat("Z", "Y").to_euler()
scene.collection.objects.link(holder)

lens = bpy.data.cameras.new("Camera")
lens.sensor_fit = "VERTICAL"
lens.angle_y = job["fov"]
lens.shift_y = job["shift_y"]
lens.clip_start = 0.01
lens.clip_end = 1e5
camera = bpy.data.objects.new("Camera", lens)
camera.location = job["eye"]
camera.rotation_euler = Vector(job["forward"]).to_track_quat("-Z", "Y").to_euler()
scene.collection.objects.link(camera)
scene.camera = camera

scene.render.engine = "CYCLES"
cycles = scene.cycles
cycles.device = "CPU"
cycles.use_adaptive_sampling = False
cycles.use_denoising = False
cycles.sample_clamp_direct = 0
cycles.sample_clamp_indirect = 0
cycles.blur_glossy = 0
cycles.max_bounces = cycles.diffuse_bounces = cycles.glossy_bounces = job["bounces"]
cycles.transmission_bounces = cycles.transparent_max_bounces = job["bounces"]
cycles.volume_bounces = 0
cycles.seed = job["seed"]
# Each sample falls in its own pixel, as in ours, rather than spread over its neighbours.
cycles.pixel_filter_type = "BOX"
cycles.filter_width = 1
scene.render.threads_mode = "FIXED"
scene.render.threads = job["threads"]
scene.render.resolution_x, scene.render.resolution_y = job["width"], job["height"]
scene.render.resolution_percentage = 100
scene.view_settings.view_transform = "Standard"
scene.render.image_settings.file_format = "OPEN_EXR"
scene.render.image_settings.color_depth = "32"
scene.render.filepath = job["image"]

def timed_render(samples, write_still):
    cycles.samples = samples
    start = time.perf_counter()
    bpy.ops.render.render(write_still=write_still)
    return time.perf_counter() - start

# Taking the scene in costs a render of one sample as much as one of many: the difference is the sampling alone.
setup = timed_render(1, False)
print("render seconds", timed_render(job["samples"], True) - setup, flush=True)
)";

/// The sample house as a file, the scene that both renderers see and one render of it by each.
class PeerComparison {
 public:
  PeerComparison() {
    const Model house = build_sample_model().value();
    camera_ = house.camera;
    const Bytes glb = export_glb(house, Visibility::VisibleOnly).value();
    folder_.write("house.glb", std::string_view(reinterpret_cast<const char*>(glb.data()), glb.size()));
    folder_.write("render.py", kPeerScript);
    // Ours renders what the file holds too, so that both see the same triangles and materials.
    const Model loaded = import_file(glb, "house.glb").value().model;
    TraceScene scene = trace_scene_from_model(loaded, {.ground = false}).value();
    const Vec3f lo = scene.bounds_min, hi = scene.bounds_max;
    scene.ground = {lo.z - 0.001f * length(hi - lo), kGroundAlbedo, GroundKind::Plain};
    scene.environment = build_env_map(1, 1, {kSky}).value();
    scene.environment_lights = true;
    scene.background = trace_backgrounds::Map{};
    scene.sun = {true, unit_or(kSunDirection, kZenith), trace::kSunCosMax, kSunRadiance};
    scene_ = std::make_shared<const TraceScene>(std::move(scene));
  }

  /// Linear RGB, and the seconds of sampling alone.
  struct Image {
    std::vector<float> pixels;
    double seconds = 0;
  };

  /// A whole render, its seconds from its start to its finished image; the seed is the samples' count, as the other
  /// renderer's, unless one is given.
  Image ours(std::uint32_t samples, std::optional<std::uint32_t> seed = std::nullopt) const {
    TraceSettings settings{.seed = seed.value_or(samples),
                           .width = kWidth,
                           .height = kHeight,
                           .samples = samples,
                           .max_bounces = kBounces};
    const std::atomic<bool> cancel = false;
    FinishedRender render = trace_run(scene_, camera_, settings, cancel, [](const TraceProgress&) {}).value();
    return {std::move(render.pixels), render.seconds};
  }

  /// Throws what the other renderer said when it fails.
  Image peer(std::uint32_t samples) const {
    const GpuCamera view =
        fit_trace_camera(camera_, kWidth, kHeight, scene_->bounds_min, scene_->bounds_max, 0, std::nullopt);
    // The image spans tan(half angle) = t above and below its centre, which the shift moves down by s t.
    const float t = -dot(view.dy, view.up) * kHeight / 2, s = 1 - dot(view.base, view.up) / t;
    const auto metres = [](Vec3f v) { return std::vector<float>{v.x * kMetres, v.y * kMetres, v.z * kMetres}; };
    const float sun_solid_angle = trace::kSunSolidAngle;
    const TraceGround& ground = scene_->ground;
    const Vec3f centre = (scene_->bounds_min + scene_->bounds_max) * 0.5f;
    const nlohmann::json job = {
        {"model", folder_ / "house.glb"},
        {"image", folder_ / fmt::format("peer-{}.exr", samples)},
        {"samples", samples},
        {"seed", samples},
        {"bounces", kBounces},
        {"threads", kThreads},
        {"width", kWidth},
        {"height", kHeight},
        {"eye", metres(view.eye)},
        {"forward", {view.forward.x, view.forward.y, view.forward.z}},
        {"fov", 2 * std::atan(t)},
        {"shift_y", -s * kHeight / (2.0f * kWidth)},
        {"ground_centre", metres({centre.x, centre.y, ground.z})},
        {"ground_size", 2000},
        {"ground_albedo", {kGroundAlbedo.r, kGroundAlbedo.g, kGroundAlbedo.b}},
        {"ground_roughness", trace::kGroundRoughness},
        {"sky", {kSky.r, kSky.g, kSky.b}},
        {"sun_direction", {scene_->sun.direction.x, scene_->sun.direction.y, scene_->sun.direction.z}},
        // Its strength is the irradiance that the disc gives, in its own colour.
        {"sun_irradiance", max3(kSunRadiance) * sun_solid_angle},
        {"sun_colour",
         {kSunRadiance.r / max3(kSunRadiance), kSunRadiance.g / max3(kSunRadiance),
          kSunRadiance.b / max3(kSunRadiance)}},
        {"sun_angle", 2 * std::acos(trace::kSunCosMax)},
    };
    const std::string job_file = folder_.write(fmt::format("job-{}.json", samples), job.dump());
    ChildProcess blender({"blender", "--background", "--factory-startup", "--python-exit-code", "1", "--python",
                          folder_ / "render.py", "--", job_file});
    // A long render takes far more than the minute that `wait` allows.
    while (blender.running()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int status = blender.wait();
    const std::string output = blender.output();
    const std::size_t at = output.rfind("render seconds ");
    if (status != 0 || at == std::string::npos) throw std::runtime_error(output + blender.errors());
    const double seconds = std::strtod(output.c_str() + at + 15, nullptr);
    const Bytes file = read_file_limited(job["image"].get<std::string>(), 1ull << 30).value();
    FloatImage image = decode_float_image(file).value().image;
    if (image.width != kWidth || image.height != kHeight) throw std::runtime_error("the image has another size");
    return {std::move(image.pixels), seconds};
  }

  static constexpr std::uint32_t kWidth = 640, kHeight = 360, kBounces = 8, kThreads = 8;

 private:
  static constexpr float kMetres = trace::kInchesToMetres;
  static constexpr LinearRgb kGroundAlbedo{0.3f, 0.3f, 0.3f}, kSky{0.5f, 0.6f, 0.8f},
      kSunRadiance{4e4f, 3.8e4f, 3.4e4f};
  static constexpr Vec3f kSunDirection{0.45f, -0.6f, 0.66f};

  TempFolder folder_;
  Camera camera_;
  SharedTraceScene scene_;
};

/// The house on a ground plane under a uniform sky and one sun, at 640 × 360 and 8 bounces, with no denoiser, no
/// adaptive sampling, no clamp and a pixel-sized box filter on either side. Each renderer's error is measured against
/// its own image of `reference` samples; our sampling time × error should be below the other renderer's
/// (`ours_over_peer` below 1), at best half of it. Either's sampling time is that of its render of `samples` less that
/// of its render of one sample just before; `ours_render_seconds` is our whole render.
void photo_against_peer(benchmark::State& state) {
  const auto samples = static_cast<std::uint32_t>(state.range(0)),
             reference = static_cast<std::uint32_t>(state.range(1));
  if (std::system("blender --version > /dev/null 2>&1") != 0) return state.SkipWithError("no other renderer");
  const PeerComparison comparison;
  double ours_cost = 0, peer_cost = 0;
  with_threads(PeerComparison::kThreads, [&] {
    for (auto _ : state) {
      PeerComparison::Image peer, peer_reference;
      try {
        peer = comparison.peer(samples);
        peer_reference = comparison.peer(reference);
      } catch (const std::runtime_error& failure) {
        return state.SkipWithError(fmt::format("the other renderer failed: {}", failure.what()).c_str());
      }
      // Ours is timed as the other renderer is: a render of one sample with the same seed, which sets the render up
      // as the longer one does, made just before it and taken off it. The reference comes first, so that what a
      // process makes once for all its renders is not in the one sample's time.
      const auto ours_reference = comparison.ours(reference);
      const double ours_setup = comparison.ours(1, samples).seconds;
      const auto ours = comparison.ours(samples);
      const double ours_seconds = ours.seconds - ours_setup;
      const double ours_error = relative_mse(ours.pixels, ours_reference.pixels);
      const double peer_error = relative_mse(peer.pixels, peer_reference.pixels);
      state.counters["ours_render_seconds"] = ours.seconds;
      state.counters["ours_seconds"] = ours_seconds;
      state.counters["ours_error"] = ours_error;
      state.counters["peer_seconds"] = peer.seconds;
      state.counters["peer_error"] = peer_error;
      ours_cost = ours_seconds * ours_error;
      peer_cost = peer.seconds * peer_error;
    }
  });
  state.counters["ours_over_peer"] = ours_cost / peer_cost;
}
BENCHMARK(photo_against_peer)
    ->ArgNames({"samples", "reference"})
    ->Args({64, 4096})
    ->Args({16, 256})  // a quick look
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

/// A number that changes when any bit of an image does.
double image_hash(const std::vector<float>& pixels) {
  // The top 52 bits, which a counter shows whole.
  return static_cast<double>(fnv1a_64({reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(float)}) >>
                             12);
}

/// Ours alone on the comparison's scene, render after render in one process, and the sample house denoised at 16
/// samples: the times of a sample without the other renderer's turns beside them, and a hash of each image, which a
/// change that only makes the samples cheaper must leave as it is. A render's processor time, all threads together,
/// moves with the load far less than its wall time; `threads:1/samples:1` is the case to count instructions on, and
/// `threads:8/samples:64` the comparison's longer render alone.
void photo_sampling(benchmark::State& state) {
  const PeerComparison comparison;
  const auto samples = static_cast<std::uint32_t>(state.range(1));
  double first = 0, hash = 0, processor = 0;
  with_threads(static_cast<int>(state.range(0)), [&] {
    for (auto _ : state) {
      const std::clock_t begun = std::clock();
      const PeerComparison::Image image = comparison.ours(samples);
      processor += static_cast<double>(std::clock() - begun) / CLOCKS_PER_SEC;
      if (first == 0) first = image.seconds;
      hash = image_hash(image.pixels);
      state.SetIterationTime(image.seconds);
    }
  });
  state.counters["first_seconds"] = first;
  state.counters["processor_seconds"] = processor / static_cast<double>(state.iterations());
  state.counters["image_hash"] = hash;
  state.counters["house_hash"] = image_hash(sample_house(16, true));
}
BENCHMARK(photo_sampling)
    ->ArgNames({"threads", "samples"})
    ->Args({8, 16})
    ->Args({8, 64})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace qm
