#pragma once

#include <string>

#include "base/bytes.h"
#include "skp/byte_reader.h"
#include "skp/objects.h"

namespace qm {

/// The two strings that open a file; the version text without its braces.
SkpStep<std::string> skp_read_header(SkpReader& reader);

/// The whole object stream, from the first byte. An error in the model's tail ends the read there and is kept as text.
SkpResult<SkpObjects> read_skp_objects(ByteView bytes, bool with_images);

}  // namespace qm
