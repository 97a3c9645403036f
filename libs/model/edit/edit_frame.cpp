#include "model/edit/edit_frame.h"

#include <set>
#include <utility>

#include "model/edit/curve_upkeep.h"

namespace qm {
namespace {

/// The curves that an edit has touched, and edges from which all their pieces can be reached.
class TouchedCurves {
 public:
  TouchedCurves(const Entities& now, const Entities& before) : now_(now) {
    now.edges.for_each_change(before.edges, [&](EdgeId id, const Edge* old, const Edge*) {
      add_edge(id);
      if (!old || !old->curve) return;
      curves.insert(*old->curve);
      for (const VertexId end : old->v) add_edges_at(end);
    });
    now.vertices.for_each_change(before.vertices, [&](VertexId id, const Vertex*, const Vertex*) { add_edges_at(id); });
    now.curves.for_each_change(before.curves, [&](CurveId id, const Curve*, const Curve*) { curves.insert(id); });
  }

  std::set<CurveId> curves;
  std::set<EdgeId> edges;

 private:
  void add_edge(EdgeId id) {
    const Edge* edge = now_.edges.get(id);
    if (!edge || !edge->curve) return;
    curves.insert(*edge->curve);
    edges.insert(id);
  }

  void add_edges_at(VertexId id) {
    if (const Vertex* vertex = now_.vertices.get(id)) {
      for (const EdgeId edge : vertex->edges) add_edge(edge);
    }
  }

  const Entities& now_;
};

}  // namespace

OpenEdit::OpenEdit(Entities& entities) : entities_(entities), before_(entities) { entities_.edit.open = true; }

OpenEdit::~OpenEdit() {
  if (!finished_) entities_ = std::move(before_);
  entities_.edit.open = false;
}

void OpenEdit::finish_edit() {
  if (!entities_.curves.empty() || !before_.curves.empty()) {
    const TouchedCurves touched(entities_, before_);
    if (!touched.curves.empty()) curve_upkeep(entities_, touched.curves, touched.edges);
  }
  finished_ = true;
  // The state before goes first, so that an index that nothing else shares catches up where it is, without a copy.
  before_ = Entities();
  // Caught up now, the index serves every copy that is made of this state; otherwise each would catch up on its own.
  if (entities_.index.is_built()) entities_.index.current(entities_);
}

}  // namespace qm
