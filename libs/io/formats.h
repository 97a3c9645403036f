#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "io/io_error.h"
#include "model/view/units.h"

// The file formats that models are read from and written to, and which of them a path names.
namespace qm {

enum class FormatKind { Native, Dae, Obj, Stl, Glb, Gltf, ThreeDs, Dxf, Kmz, Skp };

/// One row of the format table.
struct FileFormat {
  FormatKind kind;
  /// As dialogs and messages show it.
  std::string_view name;
  /// Every extension that selects the row, in lower case and without a dot.
  std::span<const std::string_view> extensions;
  bool can_import;
  bool can_export;
  /// The unit of the numbers of a file that states none: an STL file's are millimetres, an OBJ file's metres, a 3DS
  /// file's inches, and so are those of a DXF drawing without a unit in its header. None where every file states it.
  std::optional<LengthUnit> default_unit;
  /// Whether the files written state their unit, so that they read back at their size in any unit.
  bool states_unit;

  /// The extension that written files get.
  std::string_view ext() const { return extensions.front(); }
};

/// Every row, in the order that file dialogs list them.
std::span<const FileFormat> file_formats();

/// The row of `kind`.
const FileFormat& file_format(FormatKind kind);

/// The unit of the numbers of a file of `kind`: `given`, else the format's default, which it must have.
LengthUnit unit_of_numbers(FormatKind kind, std::optional<LengthUnit> given);

/// The extensions of `format` that its files are still read with but never written with.
std::span<const std::string_view> legacy_extensions(const FileFormat& format);

/// The row for what follows the last dot of `path`, in any case, or for all of it when it has no dot; else null.
const FileFormat* format_from_extension(std::string_view path);

enum class Transfer { Import, Export };

/// The row of `path`, never null; fails unless its format can go that way.
IoResult<const FileFormat*> resolve_format(std::string_view path, Transfer transfer);

}  // namespace qm
