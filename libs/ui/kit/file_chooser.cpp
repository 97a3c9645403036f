/*
 * Asks for a file through the desktop's portal and, when that reports an error, through a dialog
 * that runs its own frames in the same window until it is finished. In the dialog, `enter` is the
 * one way to change folder and refill the entries, and `accept` turns the name into a change of
 * folder, a problem message, a replace question or the answer. The drawing methods call these two
 * while they draw, so later parts of the same frame already use the new state. Finishing without a
 * chosen path means that the user cancelled.
 */
#include "ui/kit/file_chooser.h"

#include <algorithm>
#include <ranges>
#include <tuple>

#include "base/log.h"
#include "base/path_text.h"
#include "base/text.h"
#include "desktop/folders.h"
#include "desktop/portal.h"
#include "desktop/window.h"
#include "ui/kit/kit.h"
#include "ui/translations/tr.h"

namespace qm::ui::kit {
namespace {

namespace fs = std::filesystem;

constexpr double kRowHeight = 24;

// Links are followed, and a path that cannot be examined counts as no folder instead of throwing.
bool is_folder(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

bool is_there(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

// The added dot keeps "png" from matching a name such as "mypng". A filter without extensions
// matches nothing.
bool matches(const desktop::FileFilter& filter, std::string_view name) {
  return std::ranges::any_of(filter.extensions,
                             [&](const std::string& one) { return ends_with_ignoring_ascii_case(name, "." + one); });
}

/// What the user typed, as a path: it may be absolute, relative to `folder`, or begin with "~/". Blanks around it are
/// slips of the keyboard, not part of a name.
fs::path resolve(const fs::path& folder, std::string_view typed) {
  typed = trim(typed);
  const auto home = desktop::home_folder();
  if (home && (typed == "~" || typed.starts_with("~/"))) return (home->native() + std::string(typed.substr(1)));
  // With "/a/b" as `folder`, "../c" becomes "/a/c", while an absolute "/d" replaces the folder
  // altogether.
  return (folder / typed).lexically_normal();
}

void paint_entry_icon(const Painter& painter, Vec2 centre, bool folder) {
  const Palette& palette = painter.palette();
  if (!folder) return painter.rect(Rect::from_centre(centre, {11, 14}), 2, palette.icon_paper, {1, palette.text_weak});
  painter.rect(Rect::from_size(centre - Vec2{8, 7}, {7, 5}), 1.5, palette.icon_yellow);
  painter.rect(Rect::from_size(centre - Vec2{8, 5}, {16, 11}), 2, palette.icon_yellow);
}

std::string title_of(const desktop::FileRequest& request) {
  if (!request.title.empty()) return request.title;
  return std::string(request.purpose == desktop::FilePurpose::Save ? tr("chooser.save") : tr("chooser.open"));
}

/// Runs frames of its own over a still picture of the window.
std::optional<fs::path> run_own_chooser(desktop::Window& window, Theme theme, const desktop::FileRequest& request,
                                        const std::function<void()>& meanwhile) {
  const Texture backdrop(window.screenshot().value_or(RgbaImage{}));
  Context context;
  context.set_theme(theme);
  FileChooser chooser(request);
  window.waker()();  // or the chooser would not show until the next input, and would miss that
  // Nothing is done meanwhile until the chooser is on the screen, so that whoever hears of it there can see it. Its
  // first frames are still settling and are not shown; a final frame that is not shown is one of a minimised window.
  bool on_screen = false;
  for (bool closing = false; !chooser.finished() && !closing;) {
    context.begin_frame(window.next_frame());
    closing = !context.input().all<desktop::CloseRequested>().empty();
    // The picture's size is in pixels and drawing is in points: 1600 pixels at 2 per point cover
    // 800 points.
    context.root().painter().image(backdrop, Rect::from_size({}, backdrop.size() / context.pixels_per_point()));
    chooser.draw(context);
    desktop::FrameOutput output = context.end_frame();
    const bool settled = !output.provisional;
    // `present` stands first so that it runs in every turn: with `on_screen` before it, `||` would
    // skip it once that is true.
    on_screen = window.present(std::move(output)) || settled || on_screen;
    if (meanwhile && on_screen) meanwhile();
  }
  // The window's own widgets have not seen the keys and buttons come up.
  window.block_until([] { return true; });
  return chooser.chosen();
}

}  // namespace

std::optional<fs::path> choose_file(desktop::Window& window, Theme theme, const desktop::FileRequest& request,
                                    const std::function<void()>& meanwhile) {
  desktop::FileRequest titled = request;
  titled.title = title_of(request);
  const auto answer = desktop::portal_choose_file(window, titled, meanwhile);
  // An answer may itself hold no path, which is a cancel and is returned as one. Only an error
  // leads on to the built-in chooser.
  if (answer) return *answer;
  log_info("quillmere_ui", "using the built-in file chooser: {}", answer.error());
  return run_own_chooser(window, theme, request, meanwhile);
}

// `name_` is read from the member because the parameter has been moved from by then, so `request_`
// must stay declared before `name_`.
FileChooser::FileChooser(desktop::FileRequest request) : request_(std::move(request)), name_(request_.name) {
  const fs::path home = desktop::home_folder().value_or("/");
  std::error_code ignored;
  // Made absolute because a relative "art" has an empty parent, which would leave the up button
  // nowhere to go.
  enter(is_folder(request_.folder) ? fs::absolute(request_.folder, ignored) : home);
}

void FileChooser::enter(const fs::path& folder) {
  // Drops a trailing slash: the parent of "/a/b/" is "/a/b", so going up from it would stay in the
  // same folder.
  folder_ = folder.has_filename() ? folder : folder.parent_path();
  entries_.clear();
  std::error_code error;
  // An error ends the loop, whether the folder cannot be opened or fails midway. The entries read
  // until then stay listed beside the problem.
  for (fs::directory_iterator at(folder_, error); !error && at != fs::directory_iterator(); at.increment(error)) {
    const Entry entry{at->path().filename(), is_folder(at->path())};
    const bool wanted = entry.is_folder || request_.filters.empty() || matches(request_.filters[filter_], entry.name);
    if (wanted && !entry.name.starts_with('.')) entries_.push_back(entry);
  }
  problem_ = error ? tr_args("chooser.unreadable", {{"reason", error.message()}}) : "";
  // `false` sorts before `true`, so folders lead. Lowered names put "b" between "A" and "C", and
  // the name as written settles ties such as "a" and "A".
  std::ranges::sort(entries_, {}, [](const Entry& e) { return std::tuple(!e.is_folder, to_lower(e.name), e.name); });
}

void FileChooser::accept() {
  // Set before any return, so that the name field gets the keyboard back even when the name is not
  // accepted.
  refocus_name_ = true;
  if (trim(name_).empty()) return;
  fs::path path = resolve(folder_, name_);
  if (is_folder(path)) {
    name_ = request_.name;
    return enter(path);
  }
  const auto known = [&](const desktop::FileFilter& filter) { return matches(filter, path.filename().native()); };
  // A name that any filter knows is kept, even if another filter is selected. Otherwise the
  // selected filter's first extension is appended, not swapped in: with "png", "plan.v2" becomes
  // "plan.v2.png". `take(1)` adds nothing when the filter has no extensions.
  if (saving() && !request_.filters.empty() && std::ranges::none_of(request_.filters, known)) {
    for (const std::string& extension : request_.filters[filter_].extensions | std::views::take(1))
      path += "." + extension;
  }

  // Saving needs just the folder to exist, opening the file itself. This runs after the extension
  // is added, so the question about replacing is asked for the final name.
  if (const fs::path needed = saving() ? path.parent_path() : path; !is_there(needed)) {
    problem_ = tr_args("chooser.not_found", {{"name", needed.native()}});
  } else if (saving() && is_there(path)) {
    to_replace_ = path;
  } else {
    chosen_ = path;
    finished_ = true;
  }
}

void FileChooser::draw(Context& context) {
  // The question takes the chooser's place until it is answered; a cancel clears `to_replace_` and
  // the chooser is drawn again with its name and folder kept.
  if (to_replace_) {
    return modal(context, "replace", tr("chooser.replace_title"), 380, [&](Ui& ui) { draw_replace_question(ui); });
  }
  modal(context, "chooser", title_of(request_), 600, [&](Ui& ui) {
    draw_location(ui);
    draw_entries(ui);
    draw_name_and_type(ui);
    if (!problem_.empty()) label(ui, Text(problem_).error());
    const auto answer = dialog_buttons(
        ui, {{saving() ? tr("chooser.save") : tr("chooser.open"), !trim(name_).empty()}, {tr("chooser.cancel")}});
    if (answer == 0) accept();
    if (answer == 1 || ui.input().consume_key(Key::Escape)) finished_ = true;
  });
}

void FileChooser::draw_location(Ui& ui) {
  ui.row([&](Ui& row) {
    const auto arrow = [](const Painter& painter, const Rect& rect) {
      paint_chevron(painter, rect.centre(), Direction::Up, painter.palette().text);
    };
    if (icon_button(row, tr("chooser.up"), arrow, {.enabled = folder_.has_relative_path(), .width = kControlHeight})) {
      enter(folder_.parent_path());
    }
    if (const auto home = desktop::home_folder(); home && button(row, tr("chooser.home"))) enter(*home);
    std::string location = folder_;
    // A folder that cannot be read is entered all the same, and `problem_` then tells why its list
    // is empty or cut short.
    if (text_field(row, tr("chooser.folder"), location, {.width = kFill}).entered) enter(resolve(folder_, location));
  });
}

void FileChooser::draw_entries(Ui& ui) {
  // A screen 600 points high gives 290; below 406 the list stays at 96, and above 610 at 300.
  const double height = std::clamp(ui.ctx().screen().height() - 310, 96.0, 300.0);
  const Rect well = ui.allocate({ui.available_width(), height});
  ui.painter().rect(well, kControlRadius, ui.palette().field, {1, ui.palette().border});
  if (entries_.empty())
    ui.painter().text(well.centre(), kCentre, tr("chooser.empty"), kBodyFont, ui.palette().text_weak);

  // A copy, acted on after the list is drawn: `enter` clears `entries_`, which the rows are still
  // being drawn from.
  std::optional<Entry> opened;
  const auto draw_row = [&](Ui& list, std::size_t index) {
    const Entry& entry = entries_[index];
    const TreeRow row = tree_row(list, entry.name, entry.name, {.selected = entry.name == name_, .height = kRowHeight});
    const Vec2 left = row.content.at(kLeftCentre);
    paint_entry_icon(list.painter(), left + Vec2{2, 0}, entry.is_folder);
    list.painter().text(left + Vec2{18, 0}, kLeftCentre, entry.name, kBodyFont, list.palette().text,
                        {row.content.width() - 24});
    // Folders leave the name alone, so a name typed for saving survives browsing. For a file this
    // must come before `accept` runs, which reads `name_` and not `opened`.
    if (row.response.clicked && !entry.is_folder) name_ = entry.name;
    if (row.response.double_clicked || (row.response.clicked && row.response.focused)) opened = entry;
  };
  ui.place(well.shrunk(4), Flow::Column, [&](Ui& inside) {
    scroll_area(inside, folder_.native(), {},
                [&](Ui& list) { visible_rows(list, entries_.size(), kRowHeight, draw_row); });
  });
  if (opened) opened->is_folder ? enter(folder_ / opened->name) : accept();
}

void FileChooser::draw_name_and_type(Ui& ui) {
  ui.grid("choice", [&](Ui& grid) {
    grid.field(tr("chooser.name"), [&](Ui& cell) {
      const TextFieldOptions options{.autofocus = true, .focus = std::exchange(refocus_name_, false)};
      if (text_field(cell, tr("chooser.name"), name_, options).entered) accept();
    });
    if (request_.filters.empty()) return;
    grid.field(tr("chooser.type"), [&](Ui& cell) {
      std::vector<std::string> labels;
      for (const desktop::FileFilter& filter : request_.filters) labels.push_back(filter.label);
      const auto chosen = combo(cell, tr("chooser.type"), labels, filter_);
      if (!chosen) return;
      const auto& extensions = request_.filters[*chosen].extensions;
      // "plan.png" becomes "plan.jpg" when the type changes from png to jpg. A name that the old
      // filter does not match is left as typed.
      if (saving() && matches(request_.filters[filter_], name_) && !extensions.empty()) {
        name_ = fs::path(name_).replace_extension(extensions.front());
      }
      // Changed after the test above, which needs the old filter, and before `enter`, which lists
      // by the new one.
      filter_ = *chosen;
      enter(folder_);
    });
  });
}

void FileChooser::draw_replace_question(Ui& ui) {
  label(ui, tr_args("chooser.replace_text", {{"name", to_replace_->filename().native()}}));
  const auto answer = dialog_buttons(ui, {{tr("chooser.replace")}, {tr("chooser.cancel")}});
  if (answer == 0) {
    chosen_ = to_replace_;
    finished_ = true;
  } else if (answer == 1 || ui.input().consume_key(Key::Escape)) {
    to_replace_.reset();
  }
}

}  // namespace qm::ui::kit
