#pragma once

#include "base/bytes.h"
#include "io/import/reader.h"
#include "io/io_error.h"

namespace qm {

/// Reads the COLLADA models that the KML document of a KMZ archive places, each where it stands relative to the
/// first one on the globe, whose location the model takes.
IoResult<ImportResult> read_kmz(ByteView bytes, const ImportOptions& options);

}  // namespace qm
