#pragma once

#include <filesystem>
#include <optional>

namespace qm::desktop {

/// `HOME`; none when it is unset or empty.
std::optional<std::filesystem::path> home_folder();

/// The XDG base folders: the variable when it holds an absolute path, else its default under the home folder.
std::optional<std::filesystem::path> xdg_data_folder();
std::optional<std::filesystem::path> xdg_state_folder();
std::optional<std::filesystem::path> xdg_config_folder();

}  // namespace qm::desktop
