#pragma once

#include <string>

// The values that the tracing shaders share with the processor's tracer and with the C++ that fills their buffers,
// written as GLSL declarations ahead of each shader's text, so that the C++ headers are their one source.
namespace qm::ui {

/// One `const` declaration a line, each number written so that the shader reads back the same bits.
std::string trace_shader_constants();

}  // namespace qm::ui
