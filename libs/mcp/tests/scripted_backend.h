/*
 * Provides a backend for tests that records calls as text and answers through a function the test
 * can replace at any time.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "json/json.h"
#include "mcp/backend.h"

namespace qm::mcp {

/// Notes each call as "method {params}", and answers as the test says.
struct ScriptedBackend final : McpBackend {
  Result<Json> call(std::string_view method, const Json& params) override {
    // Noted before `answer` runs, so a call that is made to fail still shows up in the list.
    calls.push_back(std::string(method) + " " + json::compact(params));
    return answer(params);
  }
  bool has_window() const override { return window; }
  std::string describe() const override { return "scripted"; }
  const RootFolder& root() const override { return folder; }

  std::function<Result<Json>(const Json& params)> answer = [](const Json&) { return Json::object(); };
  bool window = false;
  RootFolder folder;
  std::vector<std::string> calls;
};

}  // namespace qm::mcp
