#pragma once

#include <cstdint>
#include <vector>

namespace qm {

/// A closed loop as indices into a list of points; the first is not repeated at the end.
using IndexLoop = std::vector<std::uint32_t>;

/// Takes out repeated points and the spikes where the loop runs to a point and straight back.
void clean_index_loop(IndexLoop& loop);

/// Cuts a loop wherever it passes a point twice. Each loop of the answer is clean and has three points or more.
std::vector<IndexLoop> split_index_loop(IndexLoop loop);

}  // namespace qm
