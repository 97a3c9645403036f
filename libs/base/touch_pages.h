#pragma once

#include <cstddef>

namespace qm {

/// Makes the system back fresh memory now, on all cores and with large pages where it can. The first write to a page
/// costs more than filling it, and would otherwise fall to the one thread that sizes a long list. The contents are
/// lost.
void touch_pages(void* memory, std::size_t size);

/// Asks the system to back `memory` with large pages as it is first written, where it can: a long text that is
/// written once then stops once for each large page instead of each small one. Only a hint; the contents stay.
void advise_large_pages(void* memory, std::size_t size);

/// Gives the whole pages within `memory` back to the system at once, where freeing would wait for the end of the block
/// they lie in; they stay mapped and read as zeros from then on. For a long text that is let go of as it is read.
void release_pages(void* memory, std::size_t size);

}  // namespace qm
