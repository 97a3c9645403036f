#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/core/ids.h"
#include "model/core/model_error.h"

// The local library: a folder of model files that each hold one component. It has no index.
namespace qm {
struct Model;
struct Session;
}  // namespace qm

namespace qm::ui {

/// "Quillmere/Components" in the home folder, or the former product's folder where only that exists.
std::optional<std::string> library_default_folder();

/// The paths of at most 500 model files, in byte order.
std::vector<std::string> list_library_files(const std::string& folder);

/// A name that is safe in any folder, with the native extension.
std::string library_file_name(std::string_view component_name);

/// The model with nothing at its top level but one instance of `definition`, at the origin.
ModelResult<Model> component_model(const Model& model, DefinitionId definition);

/// Writes the component, over a file of the same name, and gives the path.
Result<std::string> save_component_to_library(const Model& model, DefinitionId definition, const std::string& folder);

/// Makes a file a new component that nothing places yet, in one undo step.
Result<DefinitionId> load_library_component(Session& session, const std::string& path);

}  // namespace qm::ui
