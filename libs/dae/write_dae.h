#pragma once

#include <string>

#include "dae/document.h"
#include "dae/error.h"

namespace qm {

/// The document as COLLADA 1.4.1 text. Ids are made valid and unique; the same document always gives the same text.
DaeResult<std::string> write_dae(const DaeDocument& document);

}  // namespace qm
