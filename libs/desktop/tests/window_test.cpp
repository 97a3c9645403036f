/*
 * Opens windows on SDL's offscreen and dummy drivers and compares what they show with the software
 * painter, which serves as the reference. A test presents a picture and takes a screenshot, or
 * pushes input and asks for the next frame. GPU results may differ by up to 3 in a channel, as the
 * two round differently; pictures that the software painter makes from the same numbers have to
 * match exactly. The last tests do without OpenGL or without a window.
 */
#include "desktop/window.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <SDL.h>
#include <epoxy/gl.h>
#include <gmock/gmock.h>

#include "desktop/gpu/gl_object.h"
#include "desktop/software_painter.h"

namespace qm::desktop {
namespace {

using namespace std::chrono_literals;

class OffscreenWindow : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto opened = Window::open({.title = "Test", .size = {64, 48}, .min_size = {16, 16}});
    ASSERT_TRUE(opened) << opened.error();
    window = std::move(*opened);
    window->next_frame();
  }

  std::unique_ptr<Window> window;
};

/// A clipped, translucent, textured square with a colour at each corner.
DrawData test_picture() {
  // Two texels, white and green, so the square goes from its plain colours to green-tinted ones
  // across its width. The clip ends at 50 by 30, inside the square, and the corner with alpha 100
  // makes it translucent.
  const auto texture =
      std::make_shared<TextureData>(2, 1, std::vector<std::uint8_t>{255, 255, 255, 255, 0, 255, 0, 255});
  return {64,
          48,
          {10, 20, 30},
          {{8, 4, 0, 0, Rgba8{255, 0, 0}.packed()},
           {56, 4, 1, 0, Rgba8{255, 255, 0}.packed()},
           {56, 44, 1, 1, Rgba8{0, 255, 255, 100}.packed()},
           {8, 44, 0, 1, Rgba8{0, 0, 0}.packed()}},
          {0, 1, 2, 0, 2, 3},
          {{texture, {0, 0, 50, 30}, 0, 0, 6}}};
}

TEST_F(OffscreenWindow, TheGpuAndTheProcessorPaintTheSamePicture) {
  ASSERT_TRUE(window->has_gpu());
  EXPECT_EQ(window->screenshot(), std::nullopt);
  EXPECT_TRUE(window->present({.picture = test_picture()}));
  const RgbaImage gpu = window->screenshot().value();
  const RgbaImage cpu = paint_in_software(test_picture());
  ASSERT_EQ(gpu.pixels.size(), cpu.pixels.size());
  for (std::size_t i = 0; i < gpu.pixels.size(); ++i) ASSERT_NEAR(gpu.pixels[i], cpu.pixels[i], 3) << "byte " << i;
  EXPECT_GT(cpu.at(8, 4)[0], 240);
  // Row 30 is the first below the clip, so the background's red of 10 remains.
  EXPECT_EQ(cpu.at(20, 30)[0], 10);
}

TEST_F(OffscreenWindow, APicturePaintedOnNothingLooksAsPaintedDirectlyOnceShownOverItsBackground) {
  DrawData alone = test_picture();
  // A clear background keeps the coverage in the alpha, by which the layer is later blended.
  alone.background = {0, 0, 0, 0};
  const auto layer = std::make_shared<TextureData>(64, 48, paint_in_software(alone).pixels);
  constexpr Rgba8 kWhite{255, 255, 255};
  // The layer covers the frame pixel for pixel: at pixel 20, u = 20.5 / 64 lands on the centre of
  // texel 20, so no neighbours are mixed in.
  const DrawData shown{64,
                       48,
                       {10, 20, 30},
                       {{0, 0, 0, 0, kWhite.packed()},
                        {64, 0, 1, 0, kWhite.packed()},
                        {64, 48, 1, 1, kWhite.packed()},
                        {0, 48, 0, 1, kWhite.packed()}},
                       {0, 1, 2, 0, 2, 3},
                       {{layer, {0, 0, 64, 48}, 0, 0, 6}}};
  const RgbaImage direct = paint_in_software(test_picture());
  const RgbaImage cpu = paint_in_software(shown);
  ASSERT_EQ(cpu.pixels.size(), direct.pixels.size());
  // The layer is rounded to 8 bits once more on the way, which allows a difference of 1.
  for (std::size_t i = 0; i < cpu.pixels.size(); ++i) ASSERT_NEAR(cpu.pixels[i], direct.pixels[i], 1) << "byte " << i;
  EXPECT_EQ(layer->pixels[(20 + 30 * 64) * 4 + 3], 0);  // Outside the clip nothing was painted.

  ASSERT_TRUE(window->present({.picture = shown}));
  const RgbaImage gpu = window->screenshot().value();
  for (std::size_t i = 0; i < gpu.pixels.size(); ++i) ASSERT_NEAR(gpu.pixels[i], direct.pixels[i], 3) << "byte " << i;
}

/// The square of `test_picture` with the corners' colours given, its triangles in a block that pictures share, and
/// a small opaque square over it from the picture's own lists; or the same with all triangles in the picture's own.
DrawData picture_with_block(std::array<Rgba8, 4> colours, bool shared) {
  DrawData square = test_picture();
  for (std::size_t i = 0; i < 4; ++i) square.vertices[i].colour = colours[i].packed();
  // The four corners take the same texel and colour, so the software painter fills this square
  // with one flat colour.
  const std::vector<Vertex> over{{20, 10, 0, 0, Rgba8{0, 0, 255}.packed()},
                                 {30, 10, 0, 0, Rgba8{0, 0, 255}.packed()},
                                 {30, 20, 0, 0, Rgba8{0, 0, 255}.packed()},
                                 {20, 20, 0, 0, Rgba8{0, 0, 255}.packed()}};
  const std::vector<std::uint16_t> over_indices{0, 1, 2, 0, 2, 3};
  DrawData picture{64, 48, square.background, over, over_indices, {}};
  DrawCall square_call = square.calls.at(0);
  DrawCall over_call{square_call.texture, {0, 0, 64, 48}, 0, 0, 6};
  if (shared) {
    picture.blocks.push_back(std::make_shared<const TriangleBlock>(TriangleBlock{square.vertices, square.indices}));
    // The call's first vertex and index stay 0, as they now count within the block.
    square_call.block = 0;
  } else {
    picture.vertices.insert(picture.vertices.begin(), square.vertices.begin(), square.vertices.end());
    picture.indices.insert(picture.indices.begin(), square.indices.begin(), square.indices.end());
    // The large square goes in front with 4 vertices and 6 indices, so the small one's start after
    // them. The index values stay as they are, since they count from `first_vertex`.
    over_call.first_vertex = 4;
    over_call.first_index = 6;
  }
  picture.calls = {square_call, over_call};
  return picture;
}

TEST_F(OffscreenWindow, TrianglesThatFramesShareArePaintedAsThePicturesOwn) {
  ASSERT_TRUE(window->has_gpu());
  const std::array<Rgba8, 4> first{Rgba8{255, 0, 0}, {255, 255, 0}, {0, 255, 255, 100}, {0, 0, 0}};
  const std::array<Rgba8, 4> second{Rgba8{0, 255, 0}, {0, 0, 255}, {255, 0, 255, 200}, {255, 255, 255}};
  // Each frame's block is a new one with the same triangles or others: a block is sent once, and never mistaken.
  for (const auto& colours : {first, first, second}) {
    const RgbaImage own = paint_in_software(picture_with_block(colours, false));
    const RgbaImage cpu = paint_in_software(picture_with_block(colours, true));
    // The corners are the same numbers either way, so the software painter has to agree to the
    // byte.
    ASSERT_EQ(cpu.pixels, own.pixels);
    ASSERT_TRUE(window->present({.picture = picture_with_block(colours, true)}));
    const RgbaImage gpu = window->screenshot().value();
    ASSERT_EQ(gpu.pixels.size(), own.pixels.size());
    for (std::size_t i = 0; i < gpu.pixels.size(); ++i) ASSERT_NEAR(gpu.pixels[i], own.pixels[i], 3) << "byte " << i;
  }
}

TEST_F(OffscreenWindow, FramesKeepTheirBuffersAndATextureTakesNewPixelsInPlace) {
  ASSERT_TRUE(window->has_gpu());
  const auto shows = [&](const DrawData& picture) {
    ASSERT_TRUE(window->present({.picture = picture}));
    const RgbaImage gpu = window->screenshot().value();
    const RgbaImage cpu = paint_in_software(picture);
    ASSERT_EQ(gpu.pixels.size(), cpu.pixels.size());
    for (std::size_t i = 0; i < gpu.pixels.size(); ++i) ASSERT_NEAR(gpu.pixels[i], cpu.pixels[i], 3) << "byte " << i;
  };
  shows(picture_with_block({Rgba8{255, 0, 0}, {255, 255, 0}, {0, 255, 255, 100}, {0, 0, 0}}, false));
  // The picture before had 8 vertices, more than the 4 to come, so its buffers are large enough.
  const std::uint64_t made = gpu_traffic().buffers_made;
  // A smaller frame after a larger one shows none of the larger's triangles, and needs no new buffer.
  DrawData picture = test_picture();
  // A copy that the test can still change while the picture points at it.
  const auto texture = std::make_shared<TextureData>(*picture.calls.at(0).texture);
  picture.calls.at(0).texture = texture;
  shows(picture);
  texture->pixels = {0, 0, 255, 255, 255, 0, 0, 255};
  // The pointer stays the same, so the raised version is what marks the pixels as new.
  ++texture->version;
  shows(picture);
  EXPECT_EQ(gpu_traffic().buffers_made, made);
}

TEST_F(OffscreenWindow, ShowsAFrameOnlyOnceTheGpuHasDoneTheOneBefore) {
  // Here the swaps do not wait for the picture: unchecked, frames would queue up in the driver.
  ASSERT_TRUE(window->has_gpu());
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(window->present({.picture = test_picture()}));
    // The fence follows the first frame's commands. The query below has a timeout of 0 and so
    // gives the GPU no time to catch up: the fence must have been passed by the time the second
    // `present` returns.
    GLsync shown = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ASSERT_TRUE(window->present({.picture = test_picture()}));
    EXPECT_EQ(glClientWaitSync(shown, 0, 0), GLenum{GL_ALREADY_SIGNALED}) << "frame " << frame;
    glDeleteSync(shown);
  }
}

TEST_F(OffscreenWindow, SleepsUntilItIsWokenOrARepaintIsDue) {
  window->present({.picture = test_picture(), .repaint_after = 0.04});
  const double started = window->next_frame().time;
  EXPECT_GE(started, 0.04);

  // No repaint is asked for now, so the waker has to end the sleep. `woken` is set before the
  // call, so a frame that came too early finds it false.
  window->present({.picture = test_picture()});
  std::atomic<bool> woken = false;
  const std::jthread other([&, wake = window->waker()] {
    std::this_thread::sleep_for(60ms);
    woken = true;
    wake();
  });
  window->next_frame();
  EXPECT_TRUE(woken);
}

TEST_F(OffscreenWindow, AWakerOutlivesItsWindow) {
  const Waker wake = window->waker();
  window.reset();
  // The window is gone by now, so the call has to come to nothing.
  wake();
}

TEST_F(OffscreenWindow, AQuickChordAndClickArriveInOrderWithTheirOwnModifiers) {
  SDL_SetClipboardText("pasted");
  const auto push = [](SDL_Event event) { SDL_PushEvent(&event); };
  // The three events are queued before the window reads them. SDL's button event carries no
  // modifiers itself, so Ctrl must come from the key event before it, not from the state once the
  // queue is empty.
  push({.key = {.type = SDL_KEYDOWN, .state = SDL_PRESSED, .keysym = {.sym = SDLK_v, .mod = KMOD_LCTRL}}});
  push(
      {.button = {
           .type = SDL_MOUSEBUTTONDOWN, .button = SDL_BUTTON_LEFT, .state = SDL_PRESSED, .clicks = 2, .x = 5, .y = 6}});
  push({.key = {.type = SDL_KEYUP, .keysym = {.sym = SDLK_LCTRL}}});

  const auto events = window->next_frame().events;
  // Three events become four, as Ctrl+V also brings the clipboard's text.
  ASSERT_EQ(events.size(), 4);
  EXPECT_EQ(std::get<KeyEvent>(events[0]).key, Key::V);
  EXPECT_EQ(std::get<ClipboardEvent>(events[1]).text, "pasted");
  EXPECT_EQ(std::get<ButtonEvent>(events[2]).position, (Vec2{5, 6}));
  EXPECT_TRUE(std::get<ButtonEvent>(events[2]).modifiers.ctrl);
  EXPECT_FALSE(std::get<KeyEvent>(events[3]).modifiers.ctrl);
}

TEST(Window, OpensAndShowsFramesWithoutOpenGl) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const auto window = Window::open({.size = {64, 48}, .min_size = {16, 16}}).value();
  EXPECT_FALSE(window->has_gpu());
  EXPECT_EQ(window->next_frame().size, (Vec2{64, 48}));
  EXPECT_TRUE(window->present({.picture = test_picture()}));
  // Without OpenGL the window shows the software painter's own picture, hence no tolerance.
  EXPECT_EQ(window->screenshot(), paint_in_software(test_picture()));
}

TEST(Keys, AreReadBackFromTheirNamesAndSymbols) {
  // Walks the keys in the order of their values; one declared outside these two ends would not be
  // tested.
  for (Key key = Key::Down; key <= Key::IntlBackslash; key = key_after(key, 1))
    EXPECT_EQ(key_from_name(key_name(key)), key);
  // Besides symbols and a lower-case letter, names in the style of browser key codes are read too.
  for (const auto& [name, key] : {std::pair{"+", Key::Plus},
                                  {"'", Key::Quote},
                                  {":", Key::Colon},
                                  {"q", Key::Q},
                                  {"KeyZ", Key::Z},
                                  {"ArrowUp", Key::Up},
                                  {" ", Key::Space}}) {
    EXPECT_EQ(key_from_name(name), key) << name;
  }
  EXPECT_EQ(key_from_name("F36"), std::nullopt);
}

}  // namespace
}  // namespace qm::desktop
