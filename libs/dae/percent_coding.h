#pragma once

#include <string>
#include <string_view>

// The percent escapes of URIs that model files use to name other files.
namespace qm {

/// The path that a URI in a model file stands for: its escapes decoded, and without a leading "file://".
std::string percent_decode(std::string_view uri);

/// `text` with every byte but letters, digits and !$'()*+,-./:;=@\_~ written as %XX.
std::string percent_encode(std::string_view text);

}  // namespace qm
