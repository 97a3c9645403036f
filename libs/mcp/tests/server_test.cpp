/*
 * Sends single lines of JSON-RPC to `serve_stdio_line` and checks the reply as well as the calls
 * that reached the `ScriptedBackend` behind it. The `Server` fixture builds the request lines and
 * parses the replies; tests change the backend's `answer` or `window` to steer what the server
 * sees. Bad requests end as protocol errors, while a tool that fails gives an ordinary result
 * marked `isError`.
 */
#include "mcp/server.h"

#include <filesystem>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "base/file.h"
#include "base/text.h"
#include "engine/registry.h"
#include "mcp/tests/scripted_backend.h"

namespace qm::mcp {
namespace {

namespace fs = std::filesystem;

using testing::ElementsAre;
using testing::IsEmpty;

// GoogleTest builds a new fixture for each test, so the backend starts without calls and without a
// window.
struct Server : testing::Test {
  // A line that gets no reply is read as JSON null, so indexing into a missing reply fails a
  // comparison and not the parse.
  Json serve(std::string_view line) { return json::parse(serve_stdio_line(backend, line).value_or("null")).value(); }

  static std::string request(std::string_view method, std::string_view params = "null") {
    return fmt::format(R"({{"id": 1, "method": "{}", "params": {}}})", method, params);
  }

  // `arguments` is pasted in as JSON text, so callers can also pass a wrong type such as `5`.
  static std::string tool_call(std::string_view name, std::string_view arguments = "null") {
    return request("tools/call", fmt::format(R"({{"name": "{}", "arguments": {}}})", name, arguments));
  }

  ScriptedBackend backend;
};

TEST_F(Server, AgreesOnAVersionAndListsWhatTheBackendCanServe) {
  const auto version = [&](std::string_view params) {
    return serve(request("initialize", params))["result"]["protocolVersion"];
  };
  // A version the server knows is echoed; for an unknown one it answers with its own, 2025-06-18.
  EXPECT_EQ(version(R"({"protocolVersion": "2024-11-05"})"), "2024-11-05");
  EXPECT_EQ(version(R"({"protocolVersion": "2099-01-01"})"), "2025-06-18");

  const Json tools = serve(request("tools/list"))["result"]["tools"];
  EXPECT_EQ(tools.size(), 22);
  EXPECT_EQ(json::compact(tools.back()),
            R"({"description":"Redo the last undone operation.",)"
            R"("inputSchema":{"properties":{},"required":[],"type":"object"},"name":"redo"})");
  backend.window = true;
  // Three more tools than the 22 above appear once the backend has a window.
  EXPECT_EQ(serve(request("tools/list"))["result"]["tools"].size(), 25);

  const Json resources = serve(request("resources/list"))["result"]["resources"];
  for (const Json& resource : resources) {
    // The listed resource serves as the parameters as it is, since it carries its `uri`. The text
    // is `{}` because the backend answers with an empty object by default.
    EXPECT_EQ(serve(request("resources/read", json::compact(resource)))["result"]["contents"][0]["text"], "{}");
  }
  // The list is complete, so the handshake and the listings above were answered without asking the
  // backend.
  EXPECT_THAT(backend.calls, ElementsAre("model.inspect {}", "engine.commands {}"));
}

TEST_F(Server, ImportTextsNameTheReadableFormatsInOneOrder) {
  const Json tools = serve(request("tools/list"))["result"]["tools"];
  const auto import = std::ranges::find_if(tools, [](const Json& tool) { return tool["name"] == "import"; });
  ASSERT_NE(import, tools.end());
  // Both texts are checked with the same order of formats; only the punctuation after the last one
  // differs.
  EXPECT_THAT((*import)["description"].get<std::string>(), testing::HasSubstr(".stl, .qmo, .skp, .3ds, .dxf, .kmz. "));
  EXPECT_THAT(find_command("import_model")->doc, testing::HasSubstr(".stl, .qmo, .skp, .3ds, .dxf, .kmz), "));
}

TEST_F(Server, RepliesOnlyToRequestsAndInTheirOrder) {
  // Neither message is a request: the first has no id, the second no method. Nothing is sent then,
  // not even an empty array, and the bad `params` of the first go unreported.
  EXPECT_EQ(serve_stdio_line(backend, R"([{"method": "ping", "params": 1}, {"id": 1, "result": {}}])"), std::nullopt);
  // Four messages give three replies: `x` has no id and stays silent, the bare 1 is answered under
  // a null id, and an explicit null id still counts as a request.
  EXPECT_EQ(serve_stdio_line(backend,
                             R"([{"id": 1.5, "method": "ping"}, {"method": "x"}, 1, {"id": null, "method": "ping"}])"),
            R"([{"id":1.5,"jsonrpc":"2.0","result":{}},)"
            R"({"error":{"code":-32600,"message":"message must be an object"},"id":null,"jsonrpc":"2.0"},)"
            R"({"id":null,"jsonrpc":"2.0","result":{}}])");
}

TEST_F(Server, WhatCannotBeDoneIsAProtocolErrorAndReachesNoBackend) {
  struct Case {
    std::string line;
    int code;
    std::string message;
  };
  // Some rows sit right at a limit: 1001 calls against 1000, a method of 100 letters quoted with
  // 64, a width of 15 against a minimum of 16. With both sizes wrong, `height` is the one
  // reported.
  for (const auto& [line, code, message] : std::initializer_list<Case>{
           {"[]", -32600, "empty batch"},
           {"[" + join(std::vector(1001, tool_call("undo")), ",") + "]", -32600,
            "batches are limited to 1000 requests"},
           {R"({"id": true, "method": "ping"})", -32600, "`id` must be a string, a number or null"},
           {R"({"id": 1, "method": 5})", -32600, "missing `method`"},
           {request("ping", "5"), -32600, "`params` must be an object or an array"},
           {request(std::string(100, 'x')), -32601, "method `" + std::string(64, 'x') + "` not found"},
           {request("resources/read", R"({"uri": "model://summary "})"), -32002, "unknown resource `model://summary `"},
           {request("tools/call", "[]"), -32602, "missing tool `name`"},
           {tool_call("nope"), -32602, "unknown tool `nope`"},
           {tool_call("menu_list"), -32602,
            "tool `menu_list` needs the app: connect with `quillmere-cli mcp --connect HOST:PORT`"},
           {tool_call("line", "5"), -32602, "`arguments` of `line` must be an object"},
           {tool_call("pushpull", R"({"face": 1, "distance": null})"), -32602, "`pushpull` needs `distance`"},
           {tool_call("line", R"({"points": [[0, 0, 0], [1, 1]]})"), -32602,
            R"(`points` of `line` must match {"items":{"items":{},"maxItems":3,"minItems":3,"type":"array"},)"
            R"("minItems":2,"type":"array"})"},
           {tool_call("render_image", R"({"width": 15, "height": 16.5})"), -32602,
            R"(`height` of `render_image` must match {"minimum":16,"type":"integer"})"},
           {tool_call("render_image", R"({"width": 15})"), -32602,
            R"(`width` of `render_image` must match {"minimum":16,"type":"integer"})"},
       }) {
    EXPECT_EQ(serve(line)["error"], (Json{{"code", code}, {"message", message}}));
  }
  // One backend serves all the rows, so a single call from any of them would show here.
  EXPECT_THAT(backend.calls, IsEmpty());
}

TEST_F(Server, AToolStopsAtTheBackendsFirstFailure) {
  const std::string call = tool_call("view", R"({"name": "top", "zoom_extents": true})");
  serve(call);
  EXPECT_THAT(backend.calls, ElementsAre(R"(view.standard {"name":"top"})", "view.zoom_extents {}", "camera.get {}"));

  // Emptied so that the count below covers the second run alone, where the failure of the first of
  // three calls must stop the other two.
  backend.calls.clear();
  backend.answer = [](const Json&) { return fail("no"); };
  EXPECT_EQ(json::compact(serve(call)["result"]), R"({"content":[{"text":"no","type":"text"}],"isError":true})");
  EXPECT_EQ(backend.calls.size(), 1);
}

TEST_F(Server, WhatReplacesTheModelCanBeToldToDiscardTheWindowsUnsavedChanges) {
  // Without `force` the parameters stay empty, so the flag is passed on when the caller gave it
  // and not filled in.
  serve(tool_call("new_model"));
  serve(tool_call("new_model", R"({"force": true})"));
  serve(tool_call("open", R"({"path": "/gardens/day.qmo", "force": true})"));
  EXPECT_THAT(backend.calls, ElementsAre(R"(engine.execute {"command":"new","params":{}})",
                                         R"(engine.execute {"command":"new","params":{"force":true}})",
                                         R"(app.open {"force":true,"path":"/gardens/day.qmo"})"));
}

TEST_F(Server, AWindowsPictureComesThroughAPrivateFolder) {
  backend.window = true;
  fs::path file;
  bool writes = true;
  backend.answer = [&](const Json& params) {
    file = params.at("path").get<std::string>();
    // Checked inside the answer because the folder exists only while the call runs; `owner_all`
    // shuts out group and others.
    EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);
    if (writes) write_file_atomic(file, bytes_of("PNG")).value();
    return Json{{"path", file}, {"width", 1}};
  };
  // The three bytes of `PNG` are `UE5H` in base64. The text part keeps the width but drops `path`,
  // which names a file that is about to vanish.
  EXPECT_EQ(json::compact(serve(tool_call("screenshot"))["result"]["content"]),
            R"([{"data":"UE5H","mimeType":"image/png","type":"image"},{"text":"{\"width\":1}","type":"text"}])");
  EXPECT_FALSE(fs::exists(file.parent_path()));

  // The backend now reports success without having written a file. The missing picture must become
  // a tool error, and the folder must go in that case too.
  writes = false;
  EXPECT_EQ(serve(tool_call("screenshot"))["result"]["isError"], true);
  EXPECT_FALSE(fs::exists(file.parent_path()));
}

}  // namespace
}  // namespace qm::mcp
