#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/args.h"
#include "engine/session.h"
#include "io/export_file.h"
#include "json/fwd.h"

// Writing a model, or a cut through it, in another form than the document's own.
namespace qm {

/// The "unit" (of the numbers in the formats that state none) and "ascii" (STL as text) that a caller asks a 3D model
/// to be written with. An unknown unit is refused, so that a file is never written in another unit than asked for.
EngineResult<ExportOptions> read_export_options(const Args& args);
/// The same from the parameters of a request from another program or of a window command; the error is the reason.
Result<ExportOptions> read_export_options(const Json& params);

/// Writes the first file to `path` and the others beside it, and gives their paths. After a failure the earlier files
/// remain.
Result<std::vector<std::string>> write_export_files(const std::vector<ExportFile>& files, const std::string& path,
                                                    const FileOutput& write);

/// The same for the files of the format that `path` names, which are named after it. Without a unit, a format that
/// states none is written in the unit that it is read in.
Result<std::vector<std::string>> write_exported_model(const Model& model, const std::string& path,
                                                      ExportOptions options, const FileOutput& write);

inline constexpr std::string_view kNoSectionPlane = "there is no section plane";

/// The plane that `reference` names. Without one, the active plane of the open context, or else the model's first.
Result<SectionId> section_to_export(const Session& session, const std::optional<std::string>& reference);

/// Writes the plane's cut as an SVG drawing, and gives {"path", "section", "bytes"}.
Result<Json> write_section_slice(const Model& model, const std::string& path, SectionId id, const FileOutput& write);

}  // namespace qm
