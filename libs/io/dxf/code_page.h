#pragma once

#include <optional>
#include <string>
#include <string_view>

// Older drawings are written in the Windows Western code page, with \U+XXXX for what it lacks.
namespace qm {

/// `bytes` as UTF-8: itself when it is valid UTF-8, else read byte by byte as code page 1252.
std::string dxf_text_as_utf8(std::string_view bytes);

/// A name with each \U+XXXX replaced by its character.
std::string dxf_unescape_name(std::string_view name);

/// A UTF-8 name in code page 1252, with each character that it lacks as \U+XXXX.
std::string dxf_code_page_name(std::string_view name);

}  // namespace qm
