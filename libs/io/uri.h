#pragma once

#include <string>
#include <string_view>

namespace qm {

/// The path that a URI in a model file stands for: its escapes decoded, and without a leading "file://".
std::string percent_decode(std::string_view uri);

}  // namespace qm
