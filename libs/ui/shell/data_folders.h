#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Where the program keeps its files, by the environment. Each is none when the environment names no place for it.
namespace qm::ui {

/// The window's class, and the name of its settings folder.
inline constexpr std::string_view kApplicationId = "be.kestlyn.quillmere";

/// `QUILLMERE_DATA_DIR`, or else the program's folder among the user's data.
std::optional<std::filesystem::path> data_dir();

std::optional<std::filesystem::path> logs_dir();

/// Moves the data and the settings of the former product to where ours belong, unless something is there already.
void migrate_legacy_data();

}  // namespace qm::ui
