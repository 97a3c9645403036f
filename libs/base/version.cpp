#include "base/version.h"

namespace qm {

std::string_view app_version() { return QM_VERSION; }

}  // namespace qm
