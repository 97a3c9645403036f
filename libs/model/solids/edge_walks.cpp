#include "model/solids/edge_walks.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "model/topology/lookups.h"

namespace qm {

std::unordered_map<EdgeId, EdgeWalks> edge_walks(const Entities& entities) {
  std::unordered_map<EdgeId, EdgeWalks> walks;
  for (const auto& [id, face] : entities.faces) {
    for_each_use(face, [&](EdgeUse use) { ++(use.reversed ? walks[use.edge].backward : walks[use.edge].forward); });
  }
  return walks;
}

namespace {

/// Radians. How far the way to a corner of a face beside an edge may turn from the way its plane leaves the edge and
/// still tell it: a face bent by a hair turns it by far less, and a corner that turns back, or runs on along the edge,
/// by far more.
constexpr double kLeavingReach = 0.05;

/// Radians. Faces whose planes leave an edge nearer alike than this are told apart by their corners, where each has
/// corners that tell: a face that the welds bent by a hair leaves the edge where its points lie, not its plane.
constexpr double kAlikeLeaving = 1e-3;

}  // namespace

Vec3 way_into_face(const Vec3& normal, const Vec3& from, const Vec3& to, const Vec3& before, const Vec3& after) {
  const Vec3 along = vec3_normalize_checked(to - from).value_or(Vec3{});
  const Vec3 into = vec3_normalize_checked(cross(normal, along)).value_or(Vec3{});
  // The corners before and after the walk each tell a way; two faces that share one differ by the other. A corner
  // that does not lie towards the inside of the face, as its plane has it, tells nothing.
  Vec3 leaving{};
  for (const auto& [corner, base] : {std::pair{after, to}, std::pair{before, from}}) {
    const Vec3 offset = corner - base;
    const auto way = vec3_normalize_checked(offset - along * dot(offset, along));
    if (!way || !(dot(*way, into) >= std::cos(kLeavingReach))) return {};
    leaving += *way;
  }
  return leaving;
}

std::vector<std::pair<EdgeId, EdgeWalk>> walks_of_face(const Entities& entities, const Face& face, std::size_t number) {
  std::vector<std::pair<EdgeId, EdgeWalk>> walks;
  const auto position = [&](const EdgeUse& use, bool at_end) {
    const Edge& record = entities.edges.at(use.edge);
    return entities.vertices.at(at_end ? use.end(record) : use.start(record)).position;
  };
  for_each_loop(face, [&](const Loop& loop) {
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const Vec3 leaving = way_into_face(face.plane.normal, position(loop[i], false), position(loop[i], true),
                                         position(loop[(i + loop.size() - 1) % loop.size()], false),
                                         position(loop[(i + 1) % loop.size()], true));
      walks.push_back({loop[i].edge, {number, face.plane.normal, loop[i].reversed, leaving}});
    }
  });
  return walks;
}

bool take_turns_around(const Segment& edge, std::vector<EdgeWalk>& walks) {
  const Vec3 along = vec3_normalize_checked(edge.b - edge.a).value_or(kUnitZ);
  const Vec3 u = any_perpendicular(along);
  const Vec3 v = cross(along, u);
  const auto angle_of = [&](const Vec3& direction) { return std::atan2(dot(v, direction), dot(u, direction)); };
  const auto by_plane = [&](const EdgeWalk& walk) {
    return std::pair{angle_of(cross(walk.normal, walk.reversed ? -along : along)), walk.reversed};
  };
  std::ranges::stable_sort(walks, {}, by_plane);
  // Faces that leave alike by their planes are put in the order of their corners, where all of them have corners
  // that tell. Two back to back share their corners, leave alike by them to the last bit, and keep their order.
  const auto by_points = [&](const EdgeWalk& walk) {
    return angle_of(walk.leaving - along * dot(walk.leaving, along));
  };
  for (std::size_t first = 0; first < walks.size();) {
    std::size_t last = first + 1;
    while (last < walks.size() && by_plane(walks[last]).first - by_plane(walks[last - 1]).first <= kAlikeLeaving) {
      ++last;
    }
    const auto run = std::span(walks).subspan(first, last - first);
    const auto tells = [&](const EdgeWalk& walk) {
      return length_squared(walk.leaving - along * dot(walk.leaving, along)) > 0;
    };
    if (run.size() > 1 && std::ranges::all_of(run, tells)) std::ranges::stable_sort(run, {}, by_points);
    first = last;
  }
  for (std::size_t i = 0; i < walks.size(); ++i) {
    if (walks[i].reversed == walks[(i + 1) % walks.size()].reversed) return false;
  }
  return true;
}

bool faces_take_turns(const Entities& entities, EdgeId id) {
  std::vector<EdgeWalk> walks;
  std::size_t number = 0;
  for (const FaceId face_id : entities.edges.at(id).faces) {
    for (const auto& [edge, walk] : walks_of_face(entities, entities.faces.at(face_id), number++)) {
      if (edge == id) walks.push_back(walk);
    }
  }
  return take_turns_around(edge_points(entities, id).value(), walks);
}

}  // namespace qm
