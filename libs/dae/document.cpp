/*
 * Builds and edits the flat polygon storage of a mesh. Corners lie in one list, `loop_ends_` cuts
 * it into loops and `polygon_ends_` cuts the loops into polygons. Each function that adds corners
 * must extend these end lists in step, since a start is always the end before it.
 */
#include "dae/document.h"

#include <algorithm>

#include "base/check.h"

namespace qm {

DaePolygons DaePolygons::triangles(std::vector<DaeVertex> corners) {
  // Ends are stored in 32 bits, hence the limit on the size.
  QM_CHECK(corners.size() % 3 == 0 && corners.size() <= UINT32_MAX);
  DaePolygons polygons;
  polygons.loop_ends_.reserve(corners.size() / 3);
  polygons.polygon_ends_.reserve(corners.size() / 3);
  for (std::uint32_t end = 3; end <= corners.size(); end += 3) {
    polygons.loop_ends_.push_back(end);
    polygons.polygon_ends_.push_back(static_cast<std::uint32_t>(polygons.loop_ends_.size()));
  }
  polygons.corners_ = std::move(corners);
  return polygons;
}

DaePolygons DaePolygons::runs(std::vector<DaeVertex> corners, std::span<const std::uint64_t> counts) {
  QM_CHECK(corners.size() <= UINT32_MAX);
  DaePolygons polygons;
  // The kept runs move down over the dropped ones, in place.
  std::size_t read = 0;
  std::size_t kept = 0;
  for (const std::uint64_t count : counts) {
    // `read` never passes the size, so the subtraction cannot wrap.
    QM_CHECK(count <= corners.size() - read);
    // With counts 4, 2, 3 the last run moves from corner 6 to corner 4, and the loop ends are 4
    // and 7.
    if (count >= 3) {
      std::copy(corners.begin() + read, corners.begin() + read + count, corners.begin() + kept);
      kept += count;
      polygons.loop_ends_.push_back(static_cast<std::uint32_t>(kept));
      polygons.polygon_ends_.push_back(static_cast<std::uint32_t>(polygons.loop_ends_.size()));
    }
    read += count;
  }
  corners.resize(kept);
  polygons.corners_ = std::move(corners);
  return polygons;
}

void DaePolygons::add_loop(Loop loop) {
  QM_CHECK(corners_.size() + loop.size() <= UINT32_MAX);
  corners_.insert(corners_.end(), loop.begin(), loop.end());
  loop_ends_.push_back(static_cast<std::uint32_t>(corners_.size()));
}

void DaePolygons::add(Loop outer) {
  add_loop(outer);
  polygon_ends_.push_back(static_cast<std::uint32_t>(loop_ends_.size()));
}

void DaePolygons::add_hole(Loop hole) {
  QM_CHECK(!polygon_ends_.empty());
  add_loop(hole);
  // The new loop joins the last polygon by moving its end, where `add` appends a new one.
  polygon_ends_.back() = static_cast<std::uint32_t>(loop_ends_.size());
}

void DaePolygons::reverse_loops_from(std::size_t first) {
  if (first >= size()) return;
  // With polygon ends 1, 3 and loop ends 4, 8, 11, `first` = 1 starts at loop 1 and corner 4. Each
  // loop is reversed within its own range, so the end lists stay valid.
  std::uint32_t loop = first == 0 ? 0 : polygon_ends_[first - 1];
  std::uint32_t start = loop == 0 ? 0 : loop_ends_[loop - 1];
  for (; loop < loop_ends_.size(); ++loop) {
    std::reverse(corners_.begin() + start, corners_.begin() + loop_ends_[loop]);
    start = loop_ends_[loop];
  }
}

}  // namespace qm
