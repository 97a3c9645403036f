#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/session.h"
#include "io/formats.h"
#include "mcp/confinement.h"
#include "mcp/pictures.h"
#include "model/core/model.h"

// A model from a file and to a file, in the format that the extension names. A unit is that of the numbers in formats
// that state none; without one, STL counts millimetres and OBJ metres.
namespace qm::mcp {

struct OpenedModel {
  Model model;               ///< It holds its texture images.
  const FileFormat* format;  ///< Never null.
  std::vector<std::string> warnings{};
};

/// `root` confines the files that the model file refers to.
Result<OpenedModel> open_model_file(const std::string& path, std::optional<LengthUnit> unit = {},
                                    const RootFolder& root = {});

struct OutputOptions {
  std::optional<LengthUnit> unit{};
  bool ascii = false;    ///< STL as text.
  ImageOptions image{};  ///< For ".png", which is a picture of the model.
};

/// Gives the paths that were written: `path`, and then the companion files beside it.
Result<std::vector<std::string>> export_model_file(const Model& model, const std::string& path,
                                                   const OutputOptions& options, const FileOutput& write);

}  // namespace qm::mcp
