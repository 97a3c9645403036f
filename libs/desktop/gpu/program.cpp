/*
 * Compiles shader stages, links them into a program and runs it. Drawing and computing programs
 * take the same path through link(), which returns either an owned program or the driver's log as
 * the error.
 */
#include "desktop/gpu/program.h"

#include <initializer_list>

#include <epoxy/gl.h>

namespace qm::desktop {
namespace {

struct Stage {
  GLenum kind;
  const char* glsl;
};

Result<GlObject> link(std::initializer_list<Stage> stages) {
  GlObject program(GlKind::Program, glCreateProgram());
  char complaint[4096] = "";
  GLint succeeded = GL_FALSE;
  for (const Stage& stage : stages) {
    const GLuint shader = glCreateShader(stage.kind);
    glShaderSource(shader, 1, &stage.glsl, nullptr);
    glCompileShader(shader);
    glGetShaderiv(shader, GL_COMPILE_STATUS, &succeeded);
    // Read before the shader is deleted. A longer log is cut to 4095 characters and a zero.
    glGetShaderInfoLog(shader, sizeof complaint, nullptr, complaint);
    glAttachShader(program.name(), shader);
    // An attached shader is only marked for deletion and goes with its program. Marking it before
    // the check means that a failed compile leaves nothing behind, since the return destroys the
    // program.
    glDeleteShader(shader);
    if (!succeeded) return fail(std::string(complaint));
  }
  glLinkProgram(program.name());
  glGetProgramiv(program.name(), GL_LINK_STATUS, &succeeded);
  if (succeeded) return program;
  glGetProgramInfoLog(program.name(), sizeof complaint, nullptr, complaint);
  return fail(std::string(complaint));
}

}  // namespace

Result<GpuProgram> GpuProgram::for_drawing(const std::string& vertex_glsl, const std::string& fragment_glsl) {
  return GpuProgram(
      QM_TRY(link({{GL_VERTEX_SHADER, vertex_glsl.c_str()}, {GL_FRAGMENT_SHADER, fragment_glsl.c_str()}})));
}

Result<GpuProgram> GpuProgram::for_computing(const std::string& glsl) {
  return GpuProgram(QM_TRY(link({{GL_COMPUTE_SHADER, glsl.c_str()}})));
}

void GpuProgram::use() const { glUseProgram(object_.name()); }

void GpuProgram::dispatch(std::array<unsigned, 3> groups) const {
  use();
  glDispatchCompute(groups[0], groups[1], groups[2]);
  // The barrier covers every kind of access, so callers need not say how they will read the
  // results.
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

void flush_gpu_work() { glFlush(); }

}  // namespace qm::desktop
