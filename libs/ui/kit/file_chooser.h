#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/file_request.h"
#include "ui/kit/ui.h"

namespace qm::desktop {
class Window;
}

namespace qm::ui::kit {

/// Asks for a file and waits for the answer: through the desktop's chooser, or through our own where it has none.
/// None when the user cancels. It may be called in the middle of a frame; `meanwhile` is called now and then while it
/// waits, and with our own chooser only once that is on the screen.
std::optional<std::filesystem::path> choose_file(desktop::Window& window, Theme theme,
                                                 const desktop::FileRequest& request,
                                                 const std::function<void()>& meanwhile = {});

/// Our own plain file chooser, as a modal dialog.
class FileChooser {
 public:
  explicit FileChooser(desktop::FileRequest request);

  void draw(Context& context);
  bool finished() const { return finished_; }
  /// Once finished; none when the user cancelled.
  const std::optional<std::filesystem::path>& chosen() const { return chosen_; }

 private:
  struct Entry {
    std::string name;
    bool is_folder = false;
  };

  void enter(const std::filesystem::path& folder);
  void accept();
  void draw_location(Ui& ui);
  void draw_entries(Ui& ui);
  void draw_name_and_type(Ui& ui);
  void draw_replace_question(Ui& ui);
  bool saving() const { return request_.purpose == desktop::FilePurpose::Save; }

  desktop::FileRequest request_;
  std::filesystem::path folder_;
  std::vector<Entry> entries_;
  std::string name_;
  std::size_t filter_ = 0;
  std::string problem_;
  /// An existing file that the user is being asked about.
  std::optional<std::filesystem::path> to_replace_;
  std::optional<std::filesystem::path> chosen_;
  bool refocus_name_ = false;
  bool finished_ = false;
};

}  // namespace qm::ui::kit
