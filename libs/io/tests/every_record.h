#pragma once

#include <string>

#include "base/bytes.h"
#include "base/file.h"

namespace qm {

/// A hand-written model document that uses every record, as compact text. None of its strings holds a blank.
inline std::string every_record_document() {
  std::string text(text_of(read_file_limited("fuzz/model_document/every_record.json", 1 << 20).value()));
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

}  // namespace qm
