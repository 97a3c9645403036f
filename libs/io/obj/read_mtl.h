#pragma once

#include <functional>
#include <map>
#include <string>

#include "base/bytes.h"
#include "model/core/material.h"

namespace qm {

/// Materials by the names that MTL files give them. Their images are named as the files write them.
using MtlLibrary = std::map<std::string, Material, std::less<>>;

/// Adds what an MTL file says to `library`; a name that is there already goes on with the same material. Whatever is
/// not understood is passed over.
void read_mtl(ByteView bytes, MtlLibrary& library);

}  // namespace qm
