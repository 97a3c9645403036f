#pragma once

#include <optional>
#include <vector>

#include "base/function_ref.h"
#include "geom/vec.h"
#include "model/core/face_uv.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"
#include "model/core/model.h"
#include "model/core/walk.h"

namespace qm {

/// One placement of a face, in the walk's coordinates.
struct FaceItem {
  std::optional<MaterialId> front_material;  ///< The side's own, else the inherited one.
  std::optional<MaterialId> back_material;
  InstancePath path;
  std::vector<Vec3> outer;               ///< Counter-clockwise about `normal`, also when the placement mirrors.
  std::vector<std::vector<Vec3>> holes;  ///< The face's own, then the openings that glued instances cut.
  FaceId id;
  Vec3 normal;
  TagId tag;
  TagId effective_tag;
  FaceUvMaps uv;
  bool hidden = false;
};

/// Turns a face whose back carries the only paint to face the way it shows: its loops are reversed, its normal and
/// its sides' materials and maps swapped. Formats that keep one side of a face write what the user saw.
void face_painted_side(FaceItem& face);

/// One placement of an edge, in the walk's coordinates.
struct EdgeItem {
  std::optional<MaterialId> material;  ///< Its own: edges inherit none.
  InstancePath path;
  EdgeId id;
  Vec3 start;
  Vec3 end;
  TagId tag;
  TagId effective_tag;
  bool soft = false;
  bool smooth = false;
  bool hidden = false;
};

/// Hands `sink` the faces of one placement in id order. The sink may move from the item.
void visit_faces(const Model& model, const Visit& visit, Visibility visibility, FunctionRef<void(FaceItem&)> sink);

/// Hands `sink` the edges of one placement in id order. Only its tag leaves an edge out, never its own hidden flag.
void visit_edges(const Model& model, const Visit& visit, Visibility visibility,
                 FunctionRef<void(const EdgeItem&)> sink);

/// All faces or edges in `scope`, in the order of the walk.
std::vector<FaceItem> collect_faces(const Model& model, const WalkScope& scope, const WalkFilter& filter);
std::vector<EdgeItem> collect_edges(const Model& model, const WalkScope& scope, const WalkFilter& filter);

}  // namespace qm
