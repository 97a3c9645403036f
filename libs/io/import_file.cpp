/*
 * Carries a file from bytes to a finished model, and if asked on into an existing model as a new
 * definition. The path picks the format, the reader for it builds a model, and the steps common to
 * several formats follow: the limit on placements, the textures and the materials known by name.
 * The overloads that take a view and those that take ownership meet in one function, which tells
 * them apart by a pointer that is null for a view. Inserting reads the file completely before it
 * touches the target.
 */
#include "io/import_file.h"

#include <utility>

#include "io/3ds/read_3ds.h"
#include "io/dae/import_dae.h"
#include "io/dxf/read_dxf.h"
#include "io/formats.h"
#include "io/gltf/read_gltf.h"
#include "io/import/insert.h"
#include "io/import/name_materials.h"
#include "io/import/textures.h"
#include "io/kmz/read_kmz.h"
#include "io/native/model_file.h"
#include "io/obj/read_obj.h"
#include "io/skp/import_skp.h"
#include "io/stl/read_stl.h"
#include "model/core/nesting.h"
#include "model/core/walk.h"

namespace qm {
namespace {

/// `file`, where it is given, holds `bytes`, and a reader that can may let go of it early.
IoResult<ImportResult> read_format(FormatKind format, ByteView bytes, Bytes* file, const FileAccess& access,
                                   const ImportOptions& options) {
  switch (format) {
    case FormatKind::Native: {
      LoadedModelFile loaded = QM_TRY(load_model_file(bytes));
      return ImportResult{std::move(loaded.model), std::move(loaded.missing_textures), loaded.assets.textures};
    }
    case FormatKind::Dae:
      // Here `bytes` is a view of `*file`, so it must not be used once the file has been moved
      // into a reader.
      return file ? read_dae_file(std::move(*file), access, options) : read_dae_file(bytes, access, options);
    case FormatKind::Obj: return read_obj(bytes, access, options);
    case FormatKind::Stl: return file ? read_stl(std::move(*file), options) : read_stl(bytes, options);
    case FormatKind::ThreeDs: return read_3ds(bytes, access, options);
    case FormatKind::Dxf: return read_dxf(bytes, options);
    case FormatKind::Kmz: return read_kmz(bytes, options);
    case FormatKind::Skp:
      return import_skp(bytes, {.face_limit = std::nullopt, .wrap_in_component = options.as_component});
    case FormatKind::Glb:
    case FormatKind::Gltf: return read_gltf(bytes, access, options);
  }
  // Every case above returns, so this is reached only with a value that is none of the listed
  // formats.
  QM_UNREACHABLE();
}

/// A few definitions that each place the next many times make a model that no walk finishes.
IoResult<> check_placements(const Model& model) {
  // The placements are measured without visiting them one by one: ten levels that each place the
  // next ten times would already make ten thousand million.
  const Nesting nesting = QM_TRY(in_file("import", NestingGauge(model).measure_root()));
  if (nesting.placements > kMaxPlacements) return fail(IoError::limit("import", "placements", kMaxPlacements));
  return {};
}

// What must be added to the geometry to bring the chosen point to the origin. A box from (0, 0, 2)
// to (4, 6, 5) has its bottom centre at (2, 3, 2), which gives (-2, -3, -2).
Vec3 origin_offset(const Aabb& box, ImportOrigin origin) {
  if (origin == ImportOrigin::FileOrigin) return {};
  return -at_height((box.min + box.size() / 2).xy(), box.min.z);
}

IoResult<ImportResult> import_file_of(ByteView bytes, Bytes* file, std::string_view path, const FileAccess& access,
                                      const ImportOptions& options) {
  // The format is settled before any content is read, so a path of an unsupported kind fails at
  // once.
  const FormatKind format = QM_TRY(resolve_format(path, Transfer::Import))->kind;
  ImportResult imported = QM_TRY(read_format(format, bytes, file, access, options));
  // Must stay ahead of work that walks the whole model, such as taking its bounds on insertion.
  // From here on `bytes` may refer to memory that a reader has let go of.
  QM_TRY(check_placements(imported.model));
  // A native file brings its list of textures along from its own loader, so this step is left out
  // for it.
  if (format != FormatKind::Native) attach_import_textures(imported);
  if (format == FormatKind::Dae || format == FormatKind::Obj || format == FormatKind::ThreeDs ||
      format == FormatKind::Kmz || format == FormatKind::Skp) {
    apply_name_materials(imported.model.materials);
  }
  return imported;
}

/// The definition is the whole file: it is read without a wrapping group.
ImportOptions ungrouped(ImportOptions options) {
  options.as_component = false;
  return options;
}

IoResult<ImportSummary> insert_imported(Model& target, ImportResult imported, const InsertOptions& insert) {
  auto& [model, warnings, images, built_root] = imported;
  // Taken while the model is still whole, since it is moved into the target further down. The
  // summary needs the box as well, shifted by the same offset as the geometry.
  const Aabb box = model_bounds(model);
  if (box.empty() || (model.root.edges.empty() && model.root.instances.empty())) {
    return fail(IoError::nothing_to_import("the file holds no geometry"));
  }

  // Kept for the two counts in the summary. With 5 materials before and 7 after, 2 were added; one
  // that the target already had and that was reused does not count.
  const Model before = target;
  const Vec3 offset = origin_offset(box, insert.origin);
  const DefinitionId definition = QM_TRY(import_as_component(target, std::move(model), insert.name, insert.kind, offset,
                                                             warnings, std::exchange(built_root, std::nullopt)));
  return ImportSummary{.warnings = std::move(warnings),
                       .definition = definition,
                       .bounds = {box.min + offset, box.max + offset},
                       .materials_added = target.materials.materials.size() - before.materials.materials.size(),
                       .images_added = target.texture_images.size() - before.texture_images.size(),
                       .images = images};
}

}  // namespace

IoResult<ImportResult> import_file(ByteView bytes, std::string_view path, const FileAccess& access,
                                   const ImportOptions& options) {
  return import_file_of(bytes, nullptr, path, access, options);
}

IoResult<ImportResult> import_file(Bytes&& file, std::string_view path, const FileAccess& access,
                                   const ImportOptions& options) {
  // Named here, `file` is an lvalue: it is passed as a view and as a pointer to the same bytes,
  // and nothing has been moved yet.
  return import_file_of(file, &file, path, access, options);
}

IoResult<ImportSummary> insert_import_file(Model& target, ByteView bytes, std::string_view path,
                                           const FileAccess& access, const ImportOptions& options,
                                           const InsertOptions& insert) {
  // The file is read as an argument of the insertion, so a failure to read returns before the
  // target is changed.
  return insert_imported(target, QM_TRY(import_file(bytes, path, access, ungrouped(options))), insert);
}

IoResult<ImportSummary> insert_import_file(Model& target, Bytes&& file, std::string_view path, const FileAccess& access,
                                           const ImportOptions& options, const InsertOptions& insert) {
  return insert_imported(target, QM_TRY(import_file(std::move(file), path, access, ungrouped(options))), insert);
}

}  // namespace qm
