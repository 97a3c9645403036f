/*
 * Runs the GPU helpers against the driver behind an offscreen window and reads the results back as
 * bytes. The fixture's window supplies the OpenGL context, so it has to exist before a program,
 * buffer or texture is made. Driver errors gather behind `poll_gpu_fault`, which clears what it
 * reports; several tests end by polling it to show that nothing went wrong unnoticed.
 */
#include <array>
#include <cstdint>
#include <cstdlib>

#include <epoxy/gl.h>
#include <gmock/gmock.h>

#include "base/parallel.h"
#include "desktop/gpu/buffer.h"
#include "desktop/gpu/compute_limits.h"
#include "desktop/gpu/faults.h"
#include "desktop/gpu/program.h"
#include "desktop/gpu/readback.h"
#include "desktop/gpu/texture.h"
#include "desktop/window.h"

namespace qm::desktop {
namespace {

using testing::FieldsAre;
using testing::HasSubstr;

class Gpu : public testing::Test {
 protected:
  Gpu() {
    // SDL reads the variable when its video driver starts, so it is set before the window opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    window = Window::open({.title = "Test", .size = {16, 16}, .min_size = {16, 16}}).value();
  }

  std::unique_ptr<Window> window;
};

TEST_F(Gpu, AProgramThatDoesNotCompileSaysWhy) {
  constexpr const char* kFine = "#version 450 core\nvoid main() {}";
  EXPECT_TRUE(GpuProgram::for_drawing(kFine, kFine));
  EXPECT_THAT(GpuProgram::for_drawing(kFine, "#version 450 core\nvoid main() { missing(); }").error(),
              HasSubstr("missing"));
  EXPECT_FALSE(poll_gpu_fault());
}

TEST_F(Gpu, AProgramComputesInABufferOrSaysWhyItDoesNotCompile) {
  const auto doubler = GpuProgram::for_computing(R"(#version 450 core
    layout(local_size_x = 1) in;
    layout(std430, binding = 0) buffer Numbers { uint numbers[]; };
    void main() { numbers[gl_GlobalInvocationID.x] *= 2; })");
  ASSERT_TRUE(doubler) << doubler.error();
  doubler->label("doubler");
  GpuBuffer numbers;
  numbers.write(0, record_bytes(std::array{1u, 2u, 3u}));
  numbers.label("numbers");
  numbers.bind_as_storage(0);
  // One group of one invocation for each number; the twelve bytes read back are the three doubled.
  doubler->dispatch({3, 1, 1});
  EXPECT_TRUE(std::ranges::equal(numbers.read(0, 12), record_bytes(std::array{2u, 4u, 6u})));

  EXPECT_THAT(GpuProgram::for_computing("#version 450 core\nvoid main() { missing(); }").error(), HasSubstr("missing"));
  EXPECT_FALSE(poll_gpu_fault());
}

TEST_F(Gpu, AnImageThatAComputeShaderWroteIsReadBackRowByRow) {
  const auto painter = GpuProgram::for_computing(R"(#version 450 core
    layout(local_size_x = 8, local_size_y = 8) in;
    layout(rgba8, binding = 0) writeonly uniform image2D target;
    void main() {
      const ivec2 at = ivec2(gl_GlobalInvocationID.xy);
      if (any(greaterThanEqual(at, imageSize(target)))) return;
      imageStore(target, at, vec4(at.x, at.y, 1, 2) / 255.0);
    })");
  ASSERT_TRUE(painter) << painter.error();
  const GpuTexture image({.width = 5, .height = 3});
  image.bind_as_image(0);
  // One group of 8 by 8 covers the 5 by 3 image; the shader leaves out the invocations beyond it.
  painter->dispatch({1, 1, 1});
  GpuReadback readback(image);
  ReadbackState state = readback.poll();
  // A readback may need several polls; the cap turns one that never ends into a failure instead of
  // a hang.
  for (int polls = 0; state == ReadbackState::Waiting && polls < 1000; ++polls) state = readback.poll();
  ASSERT_EQ(state, ReadbackState::Ready);
  EXPECT_EQ(readback.row_stride(), 20u);
  ASSERT_EQ(readback.bytes().size(), 60u);
  // Row 1, column 3: 1 * 20 + 3 * 4 = 32, where the shader wrote its own x and y, then 1 and 2.
  EXPECT_THAT(Bytes(readback.bytes().begin() + 32, readback.bytes().begin() + 36), testing::ElementsAre(3, 1, 1, 2));
  EXPECT_EQ(readback.poll(), ReadbackState::Ready);
  EXPECT_FALSE(poll_gpu_fault());
}

TEST_F(Gpu, AnErrorScopeCatchesWhatItsCallsGetWrong) {
  {
    GpuErrorScope scope;
    EXPECT_EQ(scope.close(), std::nullopt);
  }
  {
    GpuErrorScope outer;
    GpuErrorScope inner;
    glBindTextureUnit(0, 12345);
    // The innermost scope takes the error, so the outer one closes empty.
    EXPECT_THAT(inner.close(), testing::Optional(HasSubstr("glBindTextureUnit")));
    EXPECT_EQ(outer.close(), std::nullopt);
  }
  {
    GpuErrorScope scope;
    GLuint name = 0;
    glCreateBuffers(1, &name);
    glNamedBufferData(name, GLsizeiptr{1} << 50, nullptr, GL_STATIC_DRAW);
    glDeleteBuffers(1, &name);
    EXPECT_EQ(scope.close(), "Out of Memory");
  }
  EXPECT_FALSE(poll_gpu_fault());
  // Once the scope is closed, errors are faults again.
  glBindTextureUnit(0, 12345);
  EXPECT_TRUE(poll_gpu_fault());
}

TEST_F(Gpu, TheSoftwareDriverLendsComputeShadersEnoughRoom) {
  const ComputeLimits limits = read_compute_limits();
  EXPECT_TRUE(limits.compute);
  EXPECT_GE(limits.storage_blocks, 6u);
  EXPECT_GE(limits.image_units, 1u);
  EXPECT_GE(limits.max_storage_block, std::uint64_t{16} << 20);
  // A group of 8 by 8, as the image shader above uses, runs 64 invocations.
  EXPECT_GE(limits.invocations, 64u);
  EXPECT_GE(limits.group_size[0], 8u);
  EXPECT_GE(limits.group_size[1], 8u);
}

TEST_F(Gpu, AnArenaReusesItsGapsAndKeepsItsRecordsWhenItGrows) {
  // Records of 2 bytes: `first` takes 0 and 1, `second` 2 and 3, the third 4. Removed, the two
  // leave one joined gap of four, which the next three records enter, leaving record 3. The 2000
  // do not fit there and go to 5; the last single one does.
  GpuArena arena(2);
  const RecordRange first = arena.add(Bytes(4, 1)), second = arena.add(Bytes(4, 2));
  arena.add(Bytes(2, 3));
  arena.remove(second);
  arena.remove(first);
  EXPECT_THAT(arena.add(Bytes(6, 4)), FieldsAre(0, 3));
  EXPECT_THAT(arena.add(Bytes(4000, 5)), FieldsAre(5, 2000));
  EXPECT_THAT(arena.add(Bytes(2, 6)), FieldsAre(3, 1));
  EXPECT_EQ(arena.buffer().read(0, 12), (Bytes{4, 4, 4, 4, 4, 4, 6, 6, 3, 3, 5, 5}));
}

// The fill copies runs of 4 MiB on as many threads as there are: parts that end inside a run, an empty part, and the
// zeros after them must land where one copy after the other puts them, over what the buffer held before.
TEST_F(Gpu, AFilledBufferHoldsItsPartsThenZerosOnAnyNumberOfThreads) {
  const auto pattern = [](std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    // Without the last term the bytes would repeat every 256, and a run copied from the wrong
    // place could pass.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 4099);
    return bytes;
  };
  const Bytes first = pattern((std::size_t{5} << 20) + 3, 1), second = pattern(std::size_t{3} << 20, 101), last = {42};
  const std::array<ByteView, 4> parts{first, ByteView{}, second, last};
  // The parts end at 5 MiB + 3, 8 MiB + 3 and 8 MiB + 4, so both run borders, at 4 and 8 MiB, fall
  // inside a part. Zeros fill the rest.
  const std::size_t size = first.size() + second.size() + last.size() + (std::size_t{2} << 20) + 7;
  Bytes expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), last.begin(), last.end());
  expected.resize(size, 0);
  for (const int threads : {1, 8}) {
    GpuBuffer buffer;
    // Bytes other than 0 beforehand show whether the zeros were really written.
    buffer.write(0, Bytes(size + 100, 0xee));
    with_threads(threads, [&] { buffer.fill(parts, size); });
    EXPECT_TRUE(buffer.read(0, size) == expected) << threads << " threads";
  }
  EXPECT_FALSE(poll_gpu_fault());
}

TEST_F(Gpu, ABurstOfErrorsIsReportedOnce) {
  glEnable(GL_NONE);
  glBindTextureUnit(0, 12345);
  glFinish();
  // Two errors make one report, with the count and the later call's message.
  EXPECT_THAT(poll_gpu_fault(), testing::Optional(FieldsAre(HasSubstr("glBindTextureUnit"), 2, false)));
  EXPECT_FALSE(poll_gpu_fault());
}

}  // namespace
}  // namespace qm::desktop
