#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "base/base64.h"
#include "desktop/gpu/gl_object.h"
#include "engine/execute.h"
#include "engine/host.h"
#include "ext/runtime.h"
#include "image/encode.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"
#include "ui/tests/fixtures/viewport_app.h"
#include "ui/viewport/scene_cache.h"

// Our own side of a frame: all but the driver's drawing, which may well be done by the processor.
namespace qm::ui {
namespace {

enum class Scene { Sample, Faces, Groups };

void skip_drawing() {
  epoxy_glMultiDrawElementsIndirect = [](auto...) {};
  epoxy_glMultiDrawArraysIndirect = [](auto...) {};
  epoxy_glDrawArraysInstanced = [](auto...) {};
  epoxy_glDrawElementsBaseVertex = [](auto...) {};
  epoxy_glClearBufferfv = [](auto...) {};
  epoxy_glBlitNamedFramebuffer = [](auto...) {};
}

/// The sample with shadows on, alone or beside 200,000 faces or 10,000 groups, and a box to edit in a group of its own.
struct Stage : GpuViewportApp {
  explicit Stage(Scene scene) : GpuViewportApp({320, 200}) {
    skip_drawing();
    run("open_sample");
    change([&](Model& model) {
      if (scene == Scene::Faces) {
        Entities lawn;
        add_face_grid(lawn, 400, 500);
        put_instance(model, Owner::root(), put_definition(model, lawn), mat4_translation({0, 0, -20}));
      }
      for (int i = 0; scene == Scene::Groups && i < 10'000; ++i) {
        put_instance(model, Owner::root(), put_definition(model, unit_box()),
                     mat4_translation({i % 100 * 9.0, i / 100 * 9.0, -20}));
      }
      Entities entities;
      top = add_box(entities, {0, 0, 0}, {10, 10, 10}).top;
      box = put_instance(model, Owner::root(), put_definition(model, entities));
    });
    run("shadows", {{"enabled", true}});
  }

  InstanceId box;
  FaceId top;
};

/// Times the frame after each `deed`, shown as the window shows it, and counts what it sends (the painted window's
/// textures among it), builds and draws again.
void measure_frames(benchmark::State& state, Stage& stage, auto deed) {
  stage.shown_frame();  // The window's first picture sends its font and icons.
  const desktop::GpuTraffic before = desktop::gpu_traffic();
  const std::uint64_t meshes = scene_cache(stage.app).scene().meshes_built();
  for (auto _ : state) {
    state.PauseTiming();
    deed();
    state.ResumeTiming();
    stage.shown_frame();
  }
  const auto count = [&](const char* name, std::uint64_t total) {
    state.counters[name] = {static_cast<double>(total), benchmark::Counter::kAvgIterations};
  };
  count("bytes", desktop::gpu_traffic().uploaded_bytes - before.uploaded_bytes);
  count("draws", desktop::gpu_traffic().draw_calls - before.draw_calls);
  count("shadow_maps", desktop::gpu_traffic().depth_passes - before.depth_passes);
  count("meshes", scene_cache(stage.app).scene().meshes_built() - meshes);
}

/// A large scene should take at most three times as long as the sample.
void OrbitFrame(benchmark::State& state, Scene scene) {
  Stage stage(scene);
  measure_frames(state, stage, [&] { run_command(stage.app, "orbit", {{"dx", 1}, {"dy", 0}}).value(); });
}

void SelectFrame(benchmark::State& state, Scene scene) {
  Stage stage(scene);
  stage.run("edit_group", {{"id", stage.box}});
  measure_frames(state, stage, [&] {
    run_command(stage.app, "select", {{"ids", Json::array({stage.top})}, {"mode", "toggle"}}).value();
  });
}

void EditFrame(benchmark::State& state, Scene scene) {
  Stage stage(scene);
  stage.run("edit_group", {{"id", stage.box}});
  measure_frames(state, stage, [&] {
    run_command(stage.app, "move", {{"ids", Json::array({stage.top})}, {"vector", {0, 0, 0.1}}}).value();
  });
}

/// A frame after the box's group has moved a little.
void MoveFrame(benchmark::State& state, Scene scene) {
  Stage stage(scene);
  double step = 0.1;
  measure_frames(state, stage, [&] {
    run_command(stage.app, "move", {{"ids", Json::array({stage.box})}, {"vector", {step = -step, 0, 0}}}).value();
  });
}

/// A stage on which a large photo is being matched.
void match_a_photo(Stage& stage) {
  const RgbaImage photo{6000, 4000, Bytes(std::size_t{6000} * 4000 * 4, 150)};
  stage.run("match_photo_new", {{"data", base64_encode(encode_image_jpeg(photo, 80).value())}});
}

/// An orbit over the photo, as the baseline of a drag of its lines.
void PhotoOrbitFrame(benchmark::State& state, Scene scene) {
  Stage stage(scene);
  match_a_photo(stage);
  measure_frames(state, stage, [&] { run_command(stage.app, "orbit", {{"dx", 1}, {"dy", 0}}).value(); });
}

/// A frame in which a line end of a matched photo has moved, as in a drag. Target: at most 1.2 times PhotoOrbitFrame.
void PhotoDragFrame(benchmark::State& state, Scene scene) {
  Stage stage(scene);
  match_a_photo(stage);
  Json red = stage.run("match_photo")["editing"]["photo"]["red"];
  double step = 0.0005;
  measure_frames(state, stage, [&] {
    red[0][1][0] = red[0][1][0].get<double>() + (step = -step);
    execute_command(stage.app.session, "match_photo_set_lines", {{"red", red}}).value();
  });
}

/// A stage on which an extension shows as many lines and points as an overlay may hold, spread over the sample.
void show_marks(Stage& stage) {
  ToolPreview marks;
  for (std::size_t i = 0; i < ext::kMaxOverlayItems; ++i) {
    const Vec3 at{static_cast<double>(i % 100) * 6, static_cast<double>(i / 100) * 6, 0};
    marks.lines.push_back({at, at + Vec3{5, 0, 0}, {200, 40, 40, 255}});
    marks.points.push_back({at + Vec3{0, 3, 0}, {40, 40, 200, 255}});
  }
  set_extension_overlay(stage.app.session, "marks", std::move(marks));
}

/// Orbits over the marks. Target: a small part of a frame with every drawing of the driver's.
void OverlayOrbitFrame(benchmark::State& state) {
  Stage stage(Scene::Sample);
  show_marks(stage);
  measure_frames(state, stage, [&] { run_command(stage.app, "orbit", {{"dx", 1}, {"dy", 0}}).value(); });
}
BENCHMARK(OverlayOrbitFrame)->Iterations(100)->Unit(benchmark::kMicrosecond);

/// Selects and deselects the box, which leaves the view and the marks as they were.
void OverlaySelectFrame(benchmark::State& state) {
  Stage stage(Scene::Sample);
  show_marks(stage);
  measure_frames(state, stage, [&] {
    run_command(stage.app, "select", {{"ids", Json::array({stage.box})}, {"mode", "toggle"}}).value();
  });
}
BENCHMARK(OverlaySelectFrame)->Iterations(100)->Unit(benchmark::kMicrosecond);

#define QM_ON_EACH_SCENE(frame)                                                                    \
  BENCHMARK_CAPTURE(frame, sample, Scene::Sample)->Iterations(200)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(frame, faces, Scene::Faces)->Iterations(200)->Unit(benchmark::kMicrosecond);   \
  BENCHMARK_CAPTURE(frame, groups, Scene::Groups)->Iterations(200)->Unit(benchmark::kMicrosecond)

QM_ON_EACH_SCENE(OrbitFrame);
QM_ON_EACH_SCENE(SelectFrame);
QM_ON_EACH_SCENE(EditFrame);
QM_ON_EACH_SCENE(MoveFrame);
QM_ON_EACH_SCENE(PhotoOrbitFrame);
QM_ON_EACH_SCENE(PhotoDragFrame);

}  // namespace
}  // namespace qm::ui
