#pragma once

#include "io/import/reader.h"

namespace qm {

/// Moves the images that a reader collected into its model and points the materials at their stored names. A texture
/// gets its size in pixels, and a white material the mean colour of its texture. Only the stored images stay listed.
void attach_import_textures(ImportResult& imported);

}  // namespace qm
