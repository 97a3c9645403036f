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

/// Makes the file the document, unsaved and without a path. It is deleted once this run has its own copy.
Result<void> recover_file(GuiApp& app, const std::string& path);

void discard_recovery_files(std::span<const std::string> paths);

/// Publishes the snapshot and writes the autosave when they are due. Returns the seconds until either next is.
std::optional<double> autosave_tick(GuiApp& app);

/// Writes the autosave now, unless it already holds all that is unsaved. `reason` is for the log.
bool autosave_write(GuiApp& app, std::string_view reason);

void remove_own_autosave(GuiApp& app);

/// Writes the autosave and tells the user, when the graphics driver has reported an error or lost the device.
enum class GpuFaultKind { Error, DeviceLost };
void report_gpu_fault(GuiApp& app, GpuFaultKind kind, std::string_view detail);

/// At a normal exit: removes all that this process wrote.
void end_recovery(GuiApp& app);

}  // namespace qm::ui
