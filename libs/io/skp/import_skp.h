#pragma once

#include "base/bytes.h"
#include "io/import/reader.h"
#include "io/io_error.h"
#include "io/skp/import_context.h"

namespace qm {

/// Reads a .skp file of the binary form into a model of its own; what it leaves out is in the warnings.
IoResult<ImportResult> import_skp(ByteView bytes, const SkpImportOptions& options);

/// Builds the model of an assembled file through the model's own operations.
IoResult<ImportResult> convert_skp_model(SkpModel skp, const SkpImportOptions& options);

}  // namespace qm
