#include <algorithm>
#include <cmath>
#include <numeric>

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "engine/sample_model.h"
#include "engine/tests/fixtures/test_session.h"
#include "image/decode.h"
#include "model/core/model.h"
#include "model/tests/fixtures/shapes.h"
#include "trace/render.h"

namespace qm {
namespace {

using testing::Each;
using testing::FloatEq;

/// A picture small enough to take no time.
Json small(Json arguments) {
  const Json defaults{{"width", 8}, {"height", 6}, {"samples", 2}};
  for (const auto& [key, value] : defaults.items()) {
    if (!arguments.contains(key)) arguments[key] = value;
  }
  return arguments;
}

TEST(RenderPhoto, RefusalsWriteNothing) {
  const struct {
    Json arguments;
    std::string error;
  } cases[] = {
      {Json::object(), "`path` (.png, .hdr or .exr) is required"},
      {{{"path", "  "}}, "`path` (.png, .hdr or .exr) is required"},
      {{{"path", ".png"}}, R"(`path` must end in .png, .hdr or .exr, got ".png")"},
      {{{"path", "a.jpg"}}, R"(`path` must end in .png, .hdr or .exr, got "a.jpg")"},
      {small({{"path", "a.png"}, {"quality", "goodness"}}), R"(`quality` must be draft, good or best, got "goodness")"},
      {small({{"path", "a.png"}, {"width", 4097}}), "`width` must be 1…4096, got 4097"},
      {small({{"path", "a.png"}, {"height", 0}}), "`height` must be 1…4096, got 0"},
      {small({{"path", "a.png"}, {"samples", 0}}), "`samples` must be 1…65536, got 0"},
      {small({{"path", "a.png"}, {"max_bounces", 65}}), "`max_bounces` must be 0…64, got 65"},
      {small({{"path", "a.png"}, {"time_limit", 3600.5}}), "`time_limit` must be more than 0 and at most 3600 seconds"},
      {small({{"path", "a.png"}, {"time_limit", 0}}), "`time_limit` must be more than 0 and at most 3600 seconds"},
      {small({{"path", "a.png"}, {"clamp", -1}}), "`clamp` must be ≥ 0 (0 = off)"},
      {small({{"path", "a.png"}, {"aperture", 2e6}}), "`aperture` must be 0…1e6"},
      {small({{"path", "a.png"}, {"focus_distance", -2}}), "`focus_distance` must be more than 0"},
      {small({{"path", "a.png"}, {"focus_distance", 2000000}}),
       R"(`focus_distance` must be a length more than 0 (at most 1000000 inches) or "target", got 2000000)"},
      {small({{"path", "a.png"}, {"f_stop", 0.4}}), R"(`f_stop` must be 0.5…256, 0 or "off", got 0.4)"},
      {small({{"path", "a.png"}, {"scene", "Nowhere"}}), R"(no scene named "Nowhere")"},
      {small({{"path", "a.png"}, {"focus_point", {-800, -1200, 700}}}), "`focus_point` must be in front of the camera"},
  };
  TestSession s;
  for (const auto& c : cases) {
    EXPECT_EQ(s.error("render_photo", c.arguments), "invalid parameters for `render_photo`: " + c.error) << c.arguments;
  }
  EXPECT_TRUE(s.files.empty());

  s.file_output = nullptr;
  EXPECT_EQ(s.error("render_photo", {{"path", "a.exr"}, {"width", "wide"}}),
            "render_photo: this session cannot write files (no file output installed)");
}

TEST(RenderPhoto, LeavesTheModelAndItsHistoryAsTheyWere) {
  TestSession s;
  s.box({0, 0, 0}, {10, 10, 10});
  const Model before = s.model;
  const std::size_t steps = s.undo.size();
  const Json answer = s.run("render_photo", small({{"path", "box.PNG"}, {"quality", "best"}, {"samples", 3}}));
  EXPECT_EQ(s.model, before);
  EXPECT_EQ(s.undo.size(), steps);
  EXPECT_EQ(answer["samples"], 3);
  EXPECT_EQ(answer["denoised"], false);
  EXPECT_EQ(answer["triangles"], 12);
  EXPECT_EQ(answer["stopped"], false);
  const RgbaImage png = decode_image(s.files.at("box.PNG")).value();
  EXPECT_EQ(png.width, 8u);
  EXPECT_EQ(s.run("render_photo", small({{"path", "d.png"}, {"quality", "draft"}}))["denoised"], true);
  EXPECT_EQ(s.run("render_photo", small({{"path", "d.png"}, {"quality", "draft"}, {"denoise", false}}))["denoised"],
            false);
}

TEST(RenderPhoto, HiddenBackgroundIsTheStylesSkyColourInEveryPixel) {
  TestSession s;
  s.model.rendering.environment.show_background = false;
  s.model.rendering.style.background.sky_color = {186, 213, 236, 255};
  s.run("render_photo", small({{"path", "sky.exr"}}));
  const DecodedFloats exr = decode_float_image(s.files.at("sky.exr")).value();
  const auto linear = [](float c) { return std::pow((c / 255 + 0.055f) / 1.055f, 2.4f); };
  for (std::size_t p = 0; p < exr.image.pixel_count(); ++p) {
    EXPECT_FLOAT_EQ(exr.image.pixels[3 * p], linear(186));
    EXPECT_FLOAT_EQ(exr.image.pixels[3 * p + 1], linear(213));
    EXPECT_FLOAT_EQ(exr.image.pixels[3 * p + 2], linear(236));
  }
}

TEST(RenderPhoto, ReportsTheLensItRenderedWith) {
  TestSession s;
  s.model.rendering.environment.lens.f_stop = 4;
  const Json metres = s.run("render_photo", small({{"path", "a.hdr"}, {"focus_distance", "2m"}}))["lens"];
  EXPECT_NEAR(metres["focus_distance"].get<double>(), 78.74, 0.01);
  EXPECT_EQ(metres["depth_of_field"], true);
  const Json off = s.run("render_photo", small({{"path", "a.hdr"}, {"f_stop", "PINHOLE"}}))["lens"];
  EXPECT_EQ(off["depth_of_field"], false);
  EXPECT_EQ(s.model.rendering.environment.lens.f_stop, 4);
}

TEST(RenderPhoto, ARawApertureFocusesAtALengthWithItsUnit) {
  TestSession s;
  s.box({0, 0, 0}, {10, 10, 10});
  s.run("zoom_extents");
  const auto picture = [&](const Json& focus) {
    s.run("render_photo", small({{"path", "a.hdr"}, {"aperture", 3}, {"focus_distance", focus}, {"seed", 7}}));
    return s.files.at("a.hdr");
  };
  const auto metres = picture("2m");
  EXPECT_EQ(metres, picture(2000 / 25.4));
  EXPECT_NE(metres, picture(4));
}

// A render runs the code made for the processor's instructions. The copy made for the wider instructions works out the
// shading with fused multiply-adds, so its last bits may differ from those of the copy made for any processor of the
// family, which the house's textures, glass, foliage, sky and sun test alike; each copy gives the same bits whatever
// the number of threads, in every run.
TEST(RenderPhoto, TheCodeForEachProcessorKeepsItsBitsOnAnyNumberOfThreads) {
  const Model house = build_sample_model().value();
  const SharedTraceScene scene = std::make_shared<const TraceScene>(trace_scene_from_model(house).value());
  const TraceSettings settings{.seed = 11, .width = 72, .height = 48, .samples = 2, .max_bounces = 8};
  const std::atomic<bool> cancel = false;
  using Picture = std::tuple<std::vector<float>, std::vector<float>, std::vector<float>, std::vector<float>>;
  const auto render = [&](trace_detail::RowTracer* row_tracer, int threads) {
    Picture picture;
    with_threads(threads, [&] {
      TraceRender traced = trace_render_start(scene, house.camera, settings).value();
      EXPECT_EQ(traced.row_tracer, trace_detail::row_tracer_for_processor());
      traced.row_tracer = row_tracer;
      EXPECT_TRUE(trace_next_passes(traced, settings.samples, cancel, [](const TraceRender&) { return true; }));
      const TraceGuides guides = trace_guides(traced);
      picture = {resolve_accumulator(traced, false), guides.albedo, guides.normals, guides.variance};
    });
    return picture;
  };
  trace_detail::RowTracer* const own = trace_detail::row_tracer_for_processor();
  const Picture any = render(&trace_detail::trace_row_any, 8), wide = render(own, 8);
  EXPECT_GT(std::ranges::count_if(std::get<0>(wide), [](float c) { return c > 0; }), 0);
  for (const int threads : {1, 3}) {
    EXPECT_EQ(render(&trace_detail::trace_row_any, threads), any) << threads;
    EXPECT_EQ(render(own, threads), wide) << threads;
  }
  EXPECT_EQ(render(own, 8), wide);
  // Rounded once where the other copy rounds twice, a value moves by a unit of its last place or so, and most pixels
  // keep their value to a few of those; a path whose draw falls on the other side of a choice (a lobe, a sun or sky
  // sample, going on or stopping) takes another way, as any other seed might, which moves its pixel but not the
  // picture's mean. The first hit's albedo and normal take no such choice.
  const auto mean = [](const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
  const auto near_share = [](const std::vector<float>& a, const std::vector<float>& b, double within) {
    std::size_t near = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      near += std::abs(a[i] - b[i]) <= within * std::max(std::abs(a[i]), 1e-3f);
    return double(near) / a.size();
  };
  const auto& [colour, albedo, normals, variance] = wide;
  ASSERT_EQ(colour.size(), std::get<0>(any).size());
  EXPECT_NEAR(mean(colour), mean(std::get<0>(any)), 1e-4 * mean(std::get<0>(any)));
  EXPECT_GE(near_share(colour, std::get<0>(any), 1e-3), 0.98);
  EXPECT_THAT(albedo, testing::Pointwise(testing::FloatNear(1e-4f), std::get<1>(any)));
  EXPECT_THAT(normals, testing::Pointwise(testing::FloatNear(1e-3f), std::get<2>(any)));
  EXPECT_NEAR(mean(variance), mean(std::get<3>(any)), 1e-3 * mean(std::get<3>(any)));
}

}  // namespace
}  // namespace qm
