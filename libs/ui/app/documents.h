#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "ui/app/gui_app.h"

// The open document and its file. Each operation reports in the status bar, and leaves the document as it was when it
// fails. None asks a question, unless it says so.
namespace qm::ui {

inline constexpr std::string_view kNotSavedYet = "the model has not been saved yet";

/// From the default template, if there is one and it opens.
void start_new_model(GuiApp& app);
/// An empty garden, with Garden Setup shown to lead through its steps. A caller may give the engine command's
/// "units". Answers the garden's checklist.
Outcome start_new_garden(GuiApp& app, const Json& params);
Outcome start_from_template(GuiApp& app, const std::string& path);

/// Opens a file of any format. Only a native one becomes the document's file.
Outcome open_file(GuiApp& app, const std::string& path);
/// The same for the user, who is told in plain words, in a message to dismiss, when the file cannot be opened.
void open_file_for_user(GuiApp& app, const std::string& path);
Outcome revert_to_saved(GuiApp& app);

/// Saves to the document's file, and asks for one when it has none.
Outcome save_document(GuiApp& app);
/// A path without an extension gets ".qmo".
Outcome save_document_as(GuiApp& app, const std::string& path);
Outcome save_document_copy(GuiApp& app, const std::string& path);

/// Asks where to save the document.
Result<std::string> choose_model_file_to_save(GuiApp& app);

/// The name to suggest for a file made from the document: its name without the extension, and `ending`.
std::string suggested_file_name(const GuiApp& app, std::string_view ending);

/// The document's name ("Untitled" for a new one) without its extension, or `fallback` when that is empty or not
/// valid UTF-8.
std::string document_name_stem(const GuiApp& app, std::string_view fallback = "model");

/// The name of the file that the document was opened from or saved as, without its extension; "model" while it has
/// none, or when that is empty or not valid UTF-8.
std::string saved_document_stem(const GuiApp& app);

/// Carries out `action`, after the question about unsaved changes if there are any.
void request_action(GuiApp& app, PendingAction action);
void run_pending_action(GuiApp& app, const PendingAction& action);

/// Closes the window, or asks about unsaved changes first. With those and another dialog open it does nothing.
void request_close(GuiApp& app);

/// Whether the extension is that of a native file, ours or the former product's.
bool is_model_path(std::string_view path);

/// The model files in the templates folder, by name.
std::vector<std::string> list_templates(const GuiApp& app);

/// Every file that the window writes for the user goes through this. It sets no status, and gives the path written.
Result<std::string> write_model_to_path(GuiApp& app, const std::string& path, ByteView bytes);

/// Reads a file of up to 1 GiB. The error is worded for the status bar.
Result<Bytes> read_file_capped(const std::string& path);

/// Passes `outcome` on, and shows a failure in the status bar as "operation: reason".
Outcome reported(GuiApp& app, std::string_view operation, Outcome outcome);

}  // namespace qm::ui
