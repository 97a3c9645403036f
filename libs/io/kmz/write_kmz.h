#pragma once

#include <string_view>

#include "base/bytes.h"
#include "io/io_error.h"
#include "model/core/model.h"
#include "model/core/walk.h"

namespace qm {

/// A KMZ archive: a KML document that places the model's COLLADA text at its geo-location, and its images.
IoResult<Bytes> write_kmz(const Model& model, std::string_view name, Visibility visibility);

}  // namespace qm
