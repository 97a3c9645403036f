#pragma once

#include <string>
#include <string_view>

#include "base/mapped_text.h"
#include "io/io_error.h"
#include "model/core/model.h"

// The entry "model.json" of a native file: the whole model, but for the bytes of its images, as one JSON text.
namespace qm {

/// Fails when the model holds a number that is not finite, which JSON cannot carry.
IoResult<std::string> write_model_document(const Model& model);

/// Takes every value as it stands: ids may dangle and settings lie out of range until `repair_and_check_document`.
IoResult<Model> read_model_document(std::string_view text);
/// The same for a text of its own, which it gives back to the system as it reads, so that a long document and the
/// model read from it are never held whole side by side.
IoResult<Model> read_model_document(MappedText text);

/// Brings the settings of a model that was just read into range, and refuses it if it is not valid after that.
IoResult<> repair_and_check_document(Model& model);

}  // namespace qm
