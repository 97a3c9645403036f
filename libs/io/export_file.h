#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "io/formats.h"
#include "io/io_error.h"
#include "io/native/model_file.h"
#include "model/core/model.h"
#include "model/core/walk.h"
#include "model/view/units.h"

// The way out to a file of any format. Nothing here touches the file system: `path` only chooses the format.
namespace qm {

struct ExportOptions {
  /// The stem of the files' names.
  std::string name = "model";
  /// What a native file holds beside the model.
  ModelFileAssets native{};
  /// STL as text.
  bool ascii = false;
  /// OBJ with +y up.
  bool y_up = true;
  /// OBJ with a group statement for each instance.
  bool groups = true;
  /// What goes into a GLB, COLLADA, 3DS, DXF or KMZ file. STL and OBJ files hold only what is visible.
  Visibility visibility = Visibility::VisibleOnly;
  /// Of the numbers in STL, OBJ, 3DS and DXF files; by default the model's own.
  std::optional<LengthUnit> unit{};
};

struct ExportFile {
  /// Without a folder.
  std::string name;
  Bytes bytes;
};

/// The files of an export: the first is for `path`, the others go beside it under their names. Those are plain names
/// of a material library or an image, whatever the model calls its images, and no two are alike.
IoResult<std::vector<ExportFile>> export_file(const Model& model, std::string_view path,
                                              const ExportOptions& options = {});

/// The unit that a file of `kind` is written in when none is given: for the formats whose files state none, the unit
/// they are read in, so that such a file comes back at its size; none, the model's own, for the others.
std::optional<LengthUnit> default_export_unit(FormatKind kind);

}  // namespace qm
