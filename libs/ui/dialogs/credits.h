#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

/// Someone who worked on the program. Any text but `username` may be empty.
struct Contributor {
  std::string_view username;
  std::string_view display_name{};
  std::string_view real_name{};
  std::string_view profile_url{};
  std::string_view first_date{};  ///< Of the first commit, in ISO form, with or without a time.
  std::string_view last_date{};
  std::int64_t merged_prs = 0;
  std::int64_t commits = 0;
  std::int64_t lines_added = 0;
  std::int64_t lines_deleted = 0;
  std::int64_t assets_added = 0;
  std::int64_t assets_deleted = 0;
};

std::span<const Contributor> built_in_contributors();

enum class NameMode : std::uint8_t { Username, DisplayName, RealName };

/// The columns of the table, in their order.
enum class CreditSort : std::uint8_t {
  Name,
  MergedPrs,
  Commits,
  LinesAdded,
  LinesDeleted,
  LineDelta,
  AssetsAdded,
  AssetsDeleted,
  FirstCommit,
  LastCommit,
};

struct CreditsView {
  NameMode name_mode = NameMode::Username;
  CreditSort sort = CreditSort::FirstCommit;
  bool ascending = true;
  bool table = false;  ///< Else only the names, run together.

  bool operator==(const CreditsView&) const = default;
};

/// The Contributors tab of the About window. It is in English only.
void contributors_view(GuiApp& app, kit::Ui& ui, std::span<const Contributor> contributors, CreditsView& view);

}  // namespace qm::ui
