/*
 * Turns loose triangles into an indexed mesh and finds which sides its triangles share. Both the
 * search for repeated triangles and the search for shared edges work alike: each item becomes a
 * record keyed by its sorted vertices, the records are sorted, and equal keys then lie side by
 * side as a run. The original index or side travels in the second half of the record, so the
 * result can point back to the input.
 */
#include "io/import/triangle_soup.h"

#include <algorithm>
#include <numeric>
#include <ranges>

#include "model/core/tolerances.h"
#include "model/edit/vertex_welder.h"

namespace qm {
namespace {

/// Sorts records whose `first` is a list of vertices. They are dealt out by the first of these and only then compared,
/// which takes linear time for a mesh whose vertices each have a few neighbours.
template <class Record>
void sort_by_vertices(std::vector<Record>& records) {
  const auto lowest = [](const Record& record) { return std::get<0>(record.first); };
  const auto by_vertices = [](const Record& a, const Record& b) { return a.first < b.first; };
  if (records.empty()) return;
  const auto [low, high] = std::ranges::minmax(records | std::views::transform(lowest));
  // The table below has a slot for each vertex from low to high, so it pays only while that range
  // is no wider than the number of records. Four records that start at vertices 0 to 1000 are
  // sorted directly.
  if (high - low > records.size()) return std::sort(records.begin(), records.end(), by_vertices);

  std::vector<std::uint32_t> ends(high - low + 1);
  for (const Record& record : records) ++ends[lowest(record) - low];
  // Turns the counts into the start of each bucket. First vertices 2, 0, 2 give counts 1, 0, 2 and
  // starts 0, 1, 1; dealing out the records then moves these on to the bucket ends 1, 1, 3.
  std::exclusive_scan(ends.begin(), ends.end(), ends.begin(), 0u);
  std::vector<Record> sorted(records.size());
  for (const Record& record : records) sorted[ends[lowest(record) - low]++] = record;
  std::uint32_t begin = 0;
  for (const std::uint32_t end : ends)
    std::sort(sorted.begin() + std::exchange(begin, end), sorted.begin() + end, by_vertices);
  records = std::move(sorted);
}

/// Calls `visit` with each run of sorted records that have the same vertices.
template <class Record, class Visit>
void for_each_run(const std::vector<Record>& records, Visit visit) {
  for (auto run = records.begin(); run != records.end();) {
    const auto end = std::find_if(run, records.end(), [&](const Record& other) { return other.first != run->first; });
    visit(std::span(run, end));
    run = end;
  }
}

void drop_repeats(WeldedSoup& soup) {
  using Record = std::pair<TriangleIndices, std::uint32_t>;
  std::vector<Record> records;
  records.reserve(soup.triangles.size());
  for (TriangleIndices vertices : soup.triangles) {
    // Sorts a copy: (5, 2, 9) and (9, 2, 5) both get the key (2, 5, 9), while the triangle in the
    // soup keeps its winding.
    std::ranges::sort(vertices);
    records.emplace_back(vertices, records.size());
  }
  sort_by_vertices(records);
  std::vector<bool> is_first(records.size());
  // The sort does not order equal keys by index, so the earliest arrival is found as the minimum
  // of the run.
  for_each_run(records, [&](std::span<const Record> run) { is_first[std::ranges::min(run).second] = true; });

  std::size_t kept = 0;
  for (std::size_t i = 0; i < is_first.size(); ++i) {
    if (!is_first[i]) continue;
    soup.triangles[kept] = soup.triangles[i];
    soup.sources[kept++] = soup.sources[i];
  }
  soup.triangles.resize(kept);
  soup.sources.resize(kept);
}

}  // namespace

WeldedSoup weld_soup(std::size_t count, FunctionRef<std::array<Vec3, 3>(std::size_t)> corners_of,
                     ImportCounters& counters) {
  QM_CHECK(count <= kMaxFileTriangles);
  WeldedSoup soup;
  VertexWelder welder(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::array<Vec3, 3> corners = corners_of(i);
    if (!std::ranges::all_of(corners, is_in_range)) continue;
    // A braced list is evaluated from left to right, so the corners reach the welder in their
    // order.
    const auto [a, b, c] =
        TriangleIndices{welder.insert(corners[0]), welder.insert(corners[1]), welder.insert(corners[2])};
    if (a == b || b == c || c == a) continue;
    soup.triangles.push_back({a, b, c});
    soup.sources.push_back(i);
  }
  // Counted before the repeats go, so that these are not reported as degenerate. The vertices of a
  // collapsed triangle are already in the welder and stay in the positions.
  counters.degenerate_faces += count - soup.triangles.size();
  soup.positions = std::move(welder).positions();
  drop_repeats(soup);
  return soup;
}

std::optional<Vec3> triangle_normal(std::span<const Vec3> positions, const TriangleIndices& triangle) {
  const Vec3& a = positions[triangle[0]];
  return vec3_normalize_checked(cross(positions[triangle[1]] - a, positions[triangle[2]] - a));
}

std::vector<SharedEdge> shared_edges(std::span<const TriangleIndices> triangles) {
  using Record = std::pair<VertexPair, TriangleSide>;
  std::vector<Record> records;
  records.reserve(3 * triangles.size());
  for (std::uint32_t t = 0; t < triangles.size(); ++t) {
    for (std::uint32_t corner = 0; corner < 3; ++corner) {
      const TriangleSide side{t, corner};
      records.emplace_back(vertex_pair(triangles[t][corner], triangles[t][side.next_corner()]), side);
    }
  }
  sort_by_vertices(records);
  std::vector<SharedEdge> edges;
  edges.reserve(records.size() / 2);
  for_each_run(records, [&](std::span<const Record> run) {
    // A side on the rim makes a run of one, and three triangles that meet at an edge a run of
    // three; neither is listed. Which of the two sides comes first is not settled by the sort.
    if (run.size() == 2) edges.push_back({run[0].first, {run[0].second, run[1].second}});
  });
  return edges;
}

}  // namespace qm
