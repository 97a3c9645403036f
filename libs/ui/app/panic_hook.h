#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "base/result.h"
#include "model/core/model.h"

// What happens when the program itself fails.
namespace qm::ui {

/// From now on, an exception that nobody catches, a fatal signal or a signal to stop first leaves the published
/// snapshot in `recovery_folder` as "crash-PID.qmo", and then ends the process as it would have.
void install_panic_hook(std::optional<std::string> recovery_folder);

/// Sets the unsaved model that a crash would write, with the note of where it came from, or withdraws it.
void publish_recovery_snapshot(std::optional<Model> model, std::optional<std::string> origin = {});

/// Writes a native file without a thumbnail, atomically, with the note of where its work came from.
Result<void> write_recovery_file(const std::string& path, const Model& model,
                                 const std::optional<std::string>& origin = {});

/// Runs `work` on a new thread of that name. An exception that escapes it is logged, and ends only the thread. What
/// the thread freed goes back to the system with the next hand-back of freed memory.
std::jthread start_worker(std::string name, std::function<void()> work);

/// The same on a thread that nobody joins: it is counted until its work and all that the work held are gone, so that
/// the program can wait for the last of them before its statics go. Throws `std::system_error` when no thread can be
/// had.
void start_detached_worker(std::string name, std::function<void()> work);

/// Waits until every thread of `start_detached_worker` has ended, for at most `limit`. False when some still run.
bool await_detached_workers(std::chrono::milliseconds limit);

}  // namespace qm::ui
