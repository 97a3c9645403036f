#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/import/reader.h"
#include "io/io_error.h"

namespace qm {

/// Holds the buffers, images or libraries of an import to what one file could hold: a small file can name the same
/// bytes any number of times.
class ByteBudget {
 public:
  /// `format` and `what` stand in the error.
  ByteBudget(std::string_view format, std::string_view what) : format_(format), what_(what) {}

  IoResult<> spend(std::size_t size) {
    if ((spent_ += size) > kMaxImportFileBytes) return fail(IoError::limit(format_, what_, kMaxImportFileBytes));
    return {};
  }

 private:
  std::string_view format_;
  std::string_view what_;
  std::uint64_t spent_ = 0;
};

}  // namespace qm
