#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "design-ai/client.h"
#include "ui/app/background_task.h"

// Asking the AI designer: the request goes to the service on a worker thread, and its answer, taken in a later frame,
// is stored in the model and turned into proposals.
namespace qm::ui {

struct GuiApp;

/// The one message of the worker: the service's advice, or why there is none.
using DesignAnswer = Result<design::AdviceReply, std::string>;

/// A request on its way, for the document that was open when it was sent.
struct DesignRequest {
  TaskReceiver<DesignAnswer> answer;
  std::uint64_t document_generation = 0;
};

/// `QUILLMERE_DESIGN_SERVER` when it holds more than white space, else the built-in address.
std::string design_server_address();

/// Starts a request, unless one runs. Gives why none was started.
std::optional<std::string> spawn_design_request(GuiApp& app);

/// The worker's work: one exchange with the service.
DesignAnswer design_advice_worker(const std::string& server, const design::Request& request);

/// Takes the answer of a request made for the document `document_generation`.
void handle_design_answer(GuiApp& app, DesignAnswer answer, std::uint64_t document_generation);

}  // namespace qm::ui
