#pragma once

#include <string>
#include <string_view>

#include "io/file_frame.h"
#include "io/io_error.h"
#include "model/core/model.h"

namespace qm {

/// The most faces that an OBJ file is written with, counting each placement of a definition's faces.
inline constexpr std::uint64_t kMaxObjExportFaces = 2'000'000;

struct ObjWriteOptions {
  /// The file name of the material library.
  std::string mtl_name;
  FileFrame frame;
  /// Names the instances that the geometry lies in, as groups.
  bool groups = true;
};

/// The visible faces and loose edges, in world coordinates. A face with holes is written as triangles.
IoResult<std::string> write_obj(const Model& model, const ObjWriteOptions& options);

/// The library that goes with `write_obj`: every material, used or not.
std::string write_mtl(const Materials& materials);

/// `name` as one word of an OBJ or MTL file: "_" for white space, control characters and "#"; "unnamed" when empty.
std::string obj_safe_name(std::string_view name);

}  // namespace qm
