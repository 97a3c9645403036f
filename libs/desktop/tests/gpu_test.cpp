#include <cstdlib>

#include <epoxy/gl.h>
#include <gmock/gmock.h>

#include "desktop/gpu/buffer.h"
#include "desktop/gpu/faults.h"
#include "desktop/gpu/program.h"
#include "desktop/window.h"

namespace qm::desktop {
namespace {

using testing::FieldsAre;
using testing::HasSubstr;

class Gpu : public testing::Test {
 protected:
  Gpu() {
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

TEST_F(Gpu, AnArenaReusesItsGapsAndKeepsItsRecordsWhenItGrows) {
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

TEST_F(Gpu, ABurstOfErrorsIsReportedOnce) {
  glEnable(GL_NONE);
  glBindTextureUnit(0, 12345);
  glFinish();
  EXPECT_THAT(poll_gpu_fault(), testing::Optional(FieldsAre(HasSubstr("glBindTextureUnit"), 2, false)));
  EXPECT_FALSE(poll_gpu_fault());
}

}  // namespace
}  // namespace qm::desktop
