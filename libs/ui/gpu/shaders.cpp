/*
 * Assembles GLSL from embedded files and keeps one compiled program per variant. `Shaders::use`
 * looks the variant up, builds its two sources on a miss and then makes the program current.
 */
#include "ui/gpu/shaders.h"

#include <string>

#include <fmt/format.h>

#include "base/text.h"
#include "ui/embedded.h"

namespace qm::ui {
namespace {

void append_file(std::string& glsl, std::string_view folder, std::string_view name) {
  constexpr std::string_view kInclude = "#include \"";
  for (const std::string_view line :
       split(embedded_file(ui_embedded_files(), fmt::format("gpu/{}/{}", folder, name)), '\n')) {
    // An include must start its line. Included files are expanded recursively and without a record
    // of what was seen, so they must not include one another in a circle.
    if (line.starts_with(kInclude)) {
      append_file(glsl, folder, line.substr(kInclude.size(), line.rfind('"') - kInclude.size()));
    } else {
      glsl.append(line).push_back('\n');
    }
  }
}

std::string shader_text(const std::string& name, const std::vector<std::string_view>& macros) {
  // GLSL wants the version before anything else, and the macros must precede the files that test
  // them.
  std::string glsl = "#version 450 core\n";
  for (const std::string_view macro : macros) glsl += fmt::format("#define {}\n", macro);
  append_file(glsl, "shaders", "view.glsl");
  append_file(glsl, "shaders", name);
  return glsl;
}

}  // namespace

std::string shader_source(std::string_view folder, std::string_view name) {
  std::string glsl;
  append_file(glsl, folder, name);
  return glsl;
}

ShaderVariant ShaderVariant::with(std::string_view macro, bool wanted) const {
  ShaderVariant variant = *this;
  if (wanted) variant.macros.push_back(macro);
  return variant;
}

Result<void> Shaders::use(const ShaderVariant& variant) {
  // The order of the macros is part of the key. The key holds views, so the names must outlive
  // this map.
  auto found = programs_.find(variant);
  if (found == programs_.end()) {
    auto program =
        desktop::GpuProgram::for_drawing(shader_text(fmt::format("{}.vert.glsl", variant.vertex), variant.macros),
                                         shader_text(fmt::format("{}.frag.glsl", variant.fragment), variant.macros));
    // A failure is not stored, so the next use compiles again.
    if (!program) return fail(fmt::format("shaders {} and {}: {}", variant.vertex, variant.fragment, program.error()));
    found = programs_.emplace(variant, *std::move(program)).first;
  }
  found->second.use();
  return {};
}

}  // namespace qm::ui
