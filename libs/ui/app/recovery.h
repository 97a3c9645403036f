#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// Unsaved work outlives a crash as native files in the recovery folder, each named after the process that wrote it:
// "autosave-PID.qmo", "crash-PID.qmo" from the panic hook and "crash-PID-N.qmo" after an internal error.
namespace qm::ui {

struct GuiApp;

/// Starts using `folder`, and offers what earlier runs left there.
void recovery_check(GuiApp& app, const std::string& folder);

/// The newest files in `folder` that belong to no running window, newest first.
std::vector<std::string> list_recovery_files(const std::string& folder);

/// Makes the file the document, unsaved, under the name and path of the work it came from. It is deleted once this
/// run has its own copy.
Result<void> recover_file(GuiApp& app, const std::string& path);

/// Whether the document is recovered work that has a path but was not saved there since: the file may hold something
/// else by now, so the user is asked before it is replaced.
bool is_unconfirmed_recovery(const GuiApp& app);

/// The document has been saved: it is no longer recovered work.
void confirm_recovery(GuiApp& app);

void discard_recovery_files(std::span<const std::string> paths);

/// Keeps the panic hook's snapshot current and writes the autosave when it is due. Returns the seconds until it next
/// is.
std::optional<double> autosave_tick(GuiApp& app);

/// Writes the autosave now, and says whether it holds the unsaved work. `reason` is for the log.
bool autosave_write(GuiApp& app, std::string_view reason);

void remove_own_autosave(GuiApp& app);

enum class GpuFaultKind { Error, DeviceLost };

/// Writes the autosave and tells the user, unless another dialog is open.
void report_gpu_fault(GuiApp& app, GpuFaultKind kind, std::string_view detail);

/// At a normal exit: removes all that this process wrote.
void end_recovery(GuiApp& app);

}  // namespace qm::ui
