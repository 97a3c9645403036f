#pragma once

#include <type_traits>

#include "model/core/entities.h"

namespace qm {

/// An open edit of a container. Unless it is finished, its end puts the container back as it was, id counter included.
class OpenEdit {
 public:
  explicit OpenEdit(Entities& entities);
  OpenEdit(const OpenEdit&) = delete;
  OpenEdit& operator=(const OpenEdit&) = delete;
  ~OpenEdit();

  /// Keeps the changes, and brings the curves they touched in line with their edges.
  void finish_edit();

 private:
  Entities& entities_;
  Entities before_;
  bool finished_ = false;
};

/// Runs `body`, which returns a `ModelResult`, as one edit: if it fails or throws, the container is as it was.
/// Within another edit of the same container it only runs the body; the outermost edit finishes or rolls back.
template <class Body>
std::invoke_result_t<Body&> run_edit(Entities& entities, Body&& body) {
  if (entities.edit.open) return body();
  QM_TRY(require_free_ids(entities));
  OpenEdit edit(entities);
  auto result = body();
  if (result) edit.finish_edit();
  return result;
}

}  // namespace qm
