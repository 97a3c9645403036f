#pragma once

#include <functional>
#include <span>
#include <vector>

#include "model/solids/operand.h"

// The passes that tidy a rebuilt solid and close the misfits, of the size of the tolerance, that cutting leaves in it.
// None fails: what cannot be mended stays as it is. An edge is open unless exactly two faces meet at it.

namespace qm {

/// Erases the edges that bound no face, and joins the straight runs that they leave.
void erase_faceless_edges(Entities& entities);

/// Makes one face of neighbours that lie in one plane, face the same way and have the same attributes.
void merge_coplanar_faces(Entities& entities);

/// Splits each face that an open edge runs across from corner to corner.
void split_faces_at_open_edges(Entities& entities);

/// Removes the tiny and the very thin faces that lie at open edges, or at edges where faces fold over each other, the
/// thinnest first.
void remove_open_slivers(Entities& entities);

/// Closes each very thin gap that the faces leave where they walk edges more often one way than the other: with one
/// face where it is flat, with flat triangles where it folds.
void cap_thin_gaps(Entities& entities);

/// Puts flat triangles in the place of a face given by the vertices of its loops, the outer one first, which is bent
/// out of its plane: they share its edges, so that the surface stays closed. Each looks to the side of `normal`, about
/// which the outer loop runs counter-clockwise; those that have no area that way are left out, and so is each whose
/// edge uses `settled` answers for, when it is given.
ModelResult<> add_flat_triangles(Entities& entities, std::span<const std::vector<VertexId>> loops, const Vec3& normal,
                                 const FaceAttrs& attrs, const std::function<bool(const Loop&)>& settled = {});

/// Gives each edge the soft, smooth and hidden flags of the first of `marked` that it lies along.
void copy_edge_flags(Entities& entities, std::span<const SolidEdge> marked);

}  // namespace qm
