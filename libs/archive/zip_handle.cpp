/*
 * zip_discard frees the archive and drops its changes; zip_close would commit them.
 */
#include "archive/zip_handle.h"

#include <zip.h>

namespace qm {

void DiscardZip::operator()(zip* archive) const { zip_discard(archive); }

}  // namespace qm
