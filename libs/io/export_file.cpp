/*
 * Turns a model into the set of named files that one export yields, held in memory. The path
 * settles only the format; the matching writer then makes the main file, which comes first in the
 * list, with material and texture files after it where the format has them beside it. A writer's
 * error ends the export, so no partial list is returned.
 */
#include "io/export_file.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "io/3ds/write_3ds.h"
#include "io/dae/export_dae.h"
#include "io/dxf/write_dxf.h"
#include "io/formats.h"
#include "io/gltf/write_glb.h"
#include "io/kmz/write_kmz.h"
#include "io/obj/write_obj.h"
#include "io/stl/write_stl.h"
#include "io/texture_export.h"

namespace qm {
namespace {

// Pushes the file rather than listing it in braces, since an initializer list would copy the
// bytes.
std::vector<ExportFile> one_file(std::string name, Bytes bytes) {
  std::vector<ExportFile> files;
  files.push_back({std::move(name), std::move(bytes)});
  return files;
}

// Takes the model by value, so the caller's stays as it was whatever the texture step does to this
// one.
IoResult<std::vector<ExportFile>> obj_files(Model model, std::string name, const ObjWriteOptions& options) {
  std::vector<ExportFile> textures = texture_export_files(model);
  std::vector<ExportFile> files = one_file(std::move(name), to_bytes(QM_TRY(write_obj(model, options))));
  // The name is the one `write_obj` was given in the same options, so the two files agree on it.
  files.push_back({options.mtl_name, to_bytes(write_mtl(model.materials))});
  std::ranges::move(textures, std::back_inserter(files));
  return files;
}

/// The file with the images that its materials name beside it.
IoResult<std::vector<ExportFile>> textured_files(Model model, std::string name,
                                                 FunctionRef<IoResult<Bytes>(const Model&)> write) {
  // Runs before `write`, which is then handed this same copy of the model.
  std::vector<ExportFile> textures = texture_export_files(model);
  std::vector<ExportFile> files = one_file(std::move(name), QM_TRY(write(model)));
  std::ranges::move(textures, std::back_inserter(files));
  return files;
}

}  // namespace

IoResult<std::vector<ExportFile>> export_file(const Model& model, std::string_view path, const ExportOptions& options) {
  const FileFormat& format = *QM_TRY(resolve_format(path, Transfer::Export));
  const std::string name = fmt::format("{}.{}", options.name, format.ext());
  // An unset unit falls back to the model's own, not to `default_export_unit`.
  const LengthUnit unit = options.unit.value_or(model.units.length);
  switch (format.kind) {
    case FormatKind::Native: return one_file(name, QM_TRY(save_model_file(model, options.native)));
    case FormatKind::Glb: return one_file(name, QM_TRY(export_glb(model, options.visibility)));
    case FormatKind::Stl: return one_file(name, QM_TRY(write_stl(model, {options.name, options.ascii, unit})));
    case FormatKind::Obj:
      return obj_files(model, name, {obj_safe_name(options.name) + ".mtl", {unit, options.y_up}, options.groups});
    case FormatKind::Dae:
      return textured_files(model, name, [&](const Model& named) -> IoResult<Bytes> {
        return to_bytes(QM_TRY(export_dae(named, options.visibility)));
      });
    case FormatKind::ThreeDs:
      return textured_files(model, name,
                            [&](const Model& named) { return write_3ds(named, options.visibility, unit); });
    case FormatKind::Kmz: return one_file(name, QM_TRY(write_kmz(model, options.name, options.visibility)));
    case FormatKind::Dxf: return one_file(name, QM_TRY(write_dxf(model, options.visibility, unit)));
    // No writer is called for these kinds, so `resolve_format` must refuse them for export.
    case FormatKind::Gltf:
    case FormatKind::Skp: break;
  }
  QM_UNREACHABLE();
}

// Empty for a format that states its unit.
std::optional<LengthUnit> default_export_unit(FormatKind kind) {
  const FileFormat& format = file_format(kind);
  return format.states_unit ? std::nullopt : format.default_unit;
}

}  // namespace qm
