#pragma once

#include <vector>

#include "io/export_file.h"
#include "model/core/model.h"

namespace qm {

/// The images that the materials use, as files to go beside an export. A model can come from anyone, so an image keeps
/// its name only if that is a plain file name with an image's extension. The others are renamed, in `model` too.
std::vector<ExportFile> texture_export_files(Model& model);

}  // namespace qm
