#pragma once

#include <memory>

#include "model/core/model.h"
#include "model/core/model_error.h"

namespace qm {

/// Checks the whole model and reports the first problem: tags, annotations, attributes, ground, each container with
/// its references, then the nesting of the definitions.
ModelResult<> validate_model(const Model& model);

/// Validates one model after another for the cost of what differs between them, as after every command. It remembers
/// the last model that passed, so undo, redo and a new document need no special care.
class ModelValidator {
 public:
  ModelValidator();
  ModelValidator(ModelValidator&&) noexcept;
  ModelValidator& operator=(ModelValidator&&) noexcept;
  ~ModelValidator();

  /// Gives the same answer as `validate_model`.
  ModelResult<> check(const Model& model);

 private:
  struct Accepted;
  std::unique_ptr<Accepted> accepted_;
};

}  // namespace qm
