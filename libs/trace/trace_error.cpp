/*
 * Turns a path tracer error into a line of text by visiting the alternative it holds; sizes and
 * encoder details are worked into the message.
 */
#include "trace/trace_error.h"

#include "base/overloaded.h"

namespace qm {

std::string fmt_trace_error(const TraceError& error) {
  using namespace trace_errors;
  // The visitor must accept each alternative of the error and return one type throughout, hence
  // the `std::string` around the fixed texts.
  return std::visit(Overloaded{
                        [](const InvalidSize& e) { return fmt::format("invalid image size {}x{}", e.width, e.height); },
                        [](const TooLarge& e) {
                          return fmt::format("image too large for the path tracer: {}x{} (at most 4096×4096 pixels)",
                                             e.width, e.height);
                        },
                        [](const OutOfMemory&) { return std::string("out of memory"); },
                        [](const Encoding& e) { return fmt::format("encoding failed: {}", e.detail); },
                        [](const Stopped&) { return std::string("stopped"); },
                    },
                    error);
}

}  // namespace qm
