/*
 * Writes a model in another format, or one section plane's cut as SVG. Everything is produced in
 * memory first and handed to the caller's `write` afterwards, so a conversion that fails leaves no
 * file behind. The model is only read. Callers pick the plane with `section_to_export` and pass
 * its id to `write_section_slice`.
 */
#include "engine/files/exports.h"

#include "base/path_text.h"
#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/files/paths.h"
#include "engine/results.h"
#include "image/image.h"
#include "mesh/build_meshes.h"
#include "model/view/sections.h"
#include "render/section_svg.h"

namespace qm {

EngineResult<ExportOptions> read_export_options(const Args& args) {
  ExportOptions options;
  options.unit = QM_TRY(optional_file_unit(args));
  options.ascii = QM_TRY(args.flag_or("ascii", false));
  return options;
}

Result<ExportOptions> read_export_options(const Json& params) {
  // No length is read, so the unit of bare numbers does not matter.
  return map_error(read_export_options(Args("export", params, LengthUnit::Inch)),
                   [](const CommandError& error) { return error.detail; });
}

Result<std::vector<std::string>> write_export_files(const std::vector<ExportFile>& files, const std::string& path,
                                                    const FileOutput& write) {
  std::vector<std::string> paths;
  for (const ExportFile& file : files) {
    // The first file takes the path that the caller chose, whatever its own name is; the others
    // keep their names and go beside it. Each turn adds one path, so the list is empty only for
    // the first.
    paths.push_back(paths.empty() ? path : sibling_path(path, file.name));
    QM_TRY(write(paths.back(), file.bytes));
  }
  return paths;
}

Result<std::vector<std::string>> write_exported_model(const Model& model, const std::string& path,
                                                      ExportOptions options, const FileOutput& write) {
  // Replaces any name the caller set. The options are a copy, so the caller's own stay as they
  // were.
  options.name = file_stem_or_model(path);
  // Written in the model's unit, a file that states none would be read back at another size.
  if (const FileFormat* format = format_from_extension(path); format && !options.unit) {
    options.unit = default_export_unit(format->kind);
  }
  const auto files = export_file(model, path, options);
  if (!files) return fail(files.error().message());
  return write_export_files(*files, path, write);
}

Result<SectionId> section_to_export(const Session& session, const std::optional<std::string>& reference) {
  const SectionPlanes& sections = session.model.sections;
  // A reference that is given must match: one that cannot be parsed or names no plane fails, and
  // does not fall back to the active plane.
  if (reference) {
    const auto id = parse_section_ref(*reference);
    if (id && section_plane_by_id(sections, *id)) return *id;
    return fail(fmt::format("no section plane `{}`", first_chars(*reference, 20)));
  }
  if (const auto active = active_section_plane(sections, edit_context(session))) return *active;
  // Has to come before the last line, which takes the first plane and needs one to exist.
  if (sections.planes.empty()) return fail(std::string(kNoSectionPlane));
  return sections.planes.begin()->first;
}

Result<Json> write_section_slice(const Model& model, const std::string& path, SectionId id, const FileOutput& write) {
  const RenderMesh mesh = build_meshes(model);
  // Stops before the cut is drawn, so a model with too much geometry leaves no file.
  if (mesh.too_large) return fail(PixelsError{.kind = PixelsError::Kind::TooMuchGeometry}.message());
  const std::string svg = QM_TRY(ok_or(write_svg(model, mesh, id), "no such section plane"));
  QM_TRY(write(path, bytes_of(svg)));
  return Json{{"path", path}, {"section", id}, {"bytes", svg.size()}};
}

}  // namespace qm
