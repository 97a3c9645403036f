/*
 * Runs a text script against a backend, one statement to a line. run_line_script passes over blank
 * lines and comments and hands the others to run_statement, which takes the first word, finds its
 * row in the statement table, lets that row's function build the parameters and calls the backend
 * once. Words are views into the script text, cut off its front by take_word, so the text must
 * stay alive for the whole run. Errors are gathered in the report with their line numbers.
 */
#include "mcp/line_script.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "engine/params.h"
#include "json/json.h"
#include "json/reader.h"
#include "mcp/input_requests.h"

namespace qm::mcp {
namespace {

constexpr std::size_t kMaxScriptLines = 100'000;
constexpr std::size_t kMaxQuotedChars = 48;

std::string excerpt(std::string_view text) {
  // The ellipsis is added only when something was cut: a text of 48 characters comes back whole,
  // one of 49 as its first 48 and the mark.
  const std::string_view start = first_chars(text, kMaxQuotedChars);
  return fmt::format("{}{}", start, start.size() < text.size() ? "…" : "");
}

/// Takes the first word off `text`, which is trimmed and stays so. Empty when none is left.
std::string_view take_word(std::string_view& text) {
  std::string_view rest = text;
  // take_char moves `ahead` on by one character, and `rest` follows only if that was not white
  // space, so it stops just before the first gap. `Escape shift` gives `Escape` and leaves
  // `shift`. A text with leading space would give an empty word, hence the need for trimmed input.
  for (std::string_view ahead = rest; !ahead.empty() && !is_white_space(take_char(ahead));) rest = ahead;
  const std::string_view word = text.substr(0, text.size() - rest.size());
  text = trim_start(rest);
  return word;
}

/// Of a trimmed text.
bool is_blank_or_comment(std::string_view text) { return text.empty() || text.starts_with('#'); }

/// Only a "#" after white space starts a comment, so that one can still be typed.
std::string_view without_comment(std::string_view text) {
  constexpr std::string_view kSpaces = " \t\n\f\r";
  // Begins at 1 because the character before is examined, so a leading "#" is kept and `key #`
  // names that key. `2m,1m # wall` becomes `2m,1m`, while `a#b` stays whole.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '#' && kSpaces.contains(text[i - 1])) return trim_end(text.substr(0, i));
  }
  return text;
}

/// Reads a JSON value that a comment may follow.
Result<Json> read_json(std::string_view text) {
  // The scout finds where the first value ends, passing over a "#" inside its strings. For `{"a":
  // 1} # x` the length is 8, and just those characters are parsed. When the scout fails the whole
  // text is parsed, so that the error reported is the parser's own.
  json::Reader scout(text);
  scout.skip();
  const std::size_t length = scout.failed() ? text.size() : scout.mark().position - text.data();
  Json value = QM_TRY(map_error(json::parse(text.substr(0, length)), std::mem_fn(&json::Error::text)));
  const std::string_view rest = trim(text.substr(length));
  if (!is_blank_or_comment(rest)) return fail(fmt::format("unexpected text after the JSON: `{}`", excerpt(rest)));
  return value;
}

Json command_call(std::string_view id, Json arguments) { return {{"command", id}, {"params", std::move(arguments)}}; }

/// The form {"command": ID, "params": {…}}.
Result<Json> command_object_params(std::string_view text) {
  const auto value = read_json(text);
  if (!value) return fail(fmt::format("command: invalid JSON: {}", value.error()));
  // `command` wins if both keys are there; `id` is not tried even when `command` holds no text.
  const auto id = param_text(*value, value->contains("command") ? "command" : "id");
  if (!id) return fail("command: the JSON needs a `command` id");
  return command_call(*id, value->value("params", Json::object()));
}

Result<Json> command_params(std::string_view rest) {
  if (rest.empty()) {
    return fail(R"(command needs a command id, e.g. `command rectangle {"corner": [0,0,0], "size": ["2m", "1m"]}`)");
  }
  // Must come before take_word, which would cut the JSON at its first space.
  if (rest.starts_with('{')) return command_object_params(rest);

  const std::string_view id = take_word(rest);
  if (is_blank_or_comment(rest)) return command_call(id, Json::object());
  auto arguments = read_json(rest);
  if (!arguments) return fail(fmt::format("command {}: invalid JSON parameters: {}", excerpt(id), arguments.error()));
  // Valid JSON such as `[1]` gets this far, but it names no parameters.
  if (!arguments->is_object()) return fail(fmt::format("command {}: parameters must be a JSON object", excerpt(id)));
  return command_call(id, *std::move(arguments));
}

Result<Json> tool_params(std::string_view rest) {
  const std::string_view id = take_word(rest);
  if (id.empty() || !rest.empty()) return fail("tool needs one tool id, e.g. `tool rectangle`");
  return Json{{"command", id}};
}

bool is_modifier(std::string_view word) { return word == "shift" || word == "ctrl" || word == "alt"; }

Json no_modifiers() { return {{"shift", false}, {"ctrl", false}, {"alt", false}}; }

// The coordinates come first, x before y; the words after them may stand in any order, and a later
// kind or button replaces an earlier one. `10 20 right shift` gives x 10, y 20, the right button,
// shift held and the default kind, click.
Result<Json> pointer_params(std::string_view rest) {
  Json params = no_modifiers();
  for (const char* axis : {"x", "y"}) {
    const std::string_view word = take_word(rest);
    if (word.empty()) return fail(fmt::format("pointer needs {}", axis));
    // Text that is no number becomes NAN, so that one check refuses it along with infinite values.
    const double pixel = parse_double(word).value_or(NAN);
    if (!std::isfinite(pixel)) return fail(fmt::format("pointer: {} must be a number, got `{}`", axis, excerpt(word)));
    params[axis] = pixel;
  }

  params["kind"] = kClick;
  params["button"] = word_of(PointerButton::Left);
  while (!rest.empty()) {
    const std::string word = ascii_lower(take_word(rest));
    if (is_modifier(word)) {
      params[word] = true;
    } else if (parse_word<PointerButton>(word)) {
      // The tests run from modifier to button to kind. pointer_phases only checks the word here:
      // the word itself is sent, and the receiver works out the events.
      params["button"] = word;
    } else if (pointer_phases(word)) {
      params["kind"] = word;
    } else {
      return fail(fmt::format(
          "pointer: unknown word `{}` (kinds: click, move, down, up, drag, double_click, triple_click; modifiers: "
          "shift, ctrl, alt; buttons: left, right, middle)",
          excerpt(word)));
    }
  }
  return params;
}

Result<Json> key_params(std::string_view rest) {
  if (rest.empty()) return fail("key needs a key name, e.g. `key Escape`");
  Json params = no_modifiers();
  // The key name keeps its letter case; only the modifiers after it are lowered.
  params["key"] = take_word(rest);
  while (!rest.empty()) {
    const std::string word = ascii_lower(take_word(rest));
    if (!is_modifier(word)) return fail(fmt::format("key: unknown modifier `{}` (shift, ctrl, alt)", excerpt(word)));
    params[word] = true;
  }
  return params;
}

// Presses Escape through the key method, so it does not use `tool.cancel`. Words after the keyword
// are ignored.
Result<Json> cancel_params(std::string_view) { return key_params("Escape"); }

Result<Json> vcb_params(std::string_view rest) {
  if (rest.empty()) return fail("vcb needs text, e.g. `vcb 2m,1m`");
  // The rest of the line is sent as one text, inner spaces included.
  return Json{{"text", rest}};
}

Result<Json> view_params(std::string_view rest) {
  if (rest.empty()) return fail("view needs a name: top, bottom, front, back, left, right, iso");
  return Json{{"name", rest}};
}

Result<Json> no_params(std::string_view) { return Json::object(); }

// One kind of statement: the words that may begin it, the backend method it calls, and the
// function that makes parameters from the rest of the line.
struct Statement {
  std::vector<std::string_view> keywords;
  std::string_view method;
  Result<Json> (*params)(std::string_view rest);
  bool holds_json = false;  ///< A "#" may then be part of a string, and `params` finds the comment itself.
};

const Statement* find_statement(std::string_view keyword) {
  // Keywords must be in lower case here, since run_statement lowers the word before looking it up.
  static const Statement statements[]{
      {{"command", "cmd", "execute"}, "engine.execute", command_params, true},
      {{"tool", "start"}, "tool.start", tool_params},
      {{"pointer", "mouse"}, "tool.pointer", pointer_params},
      {{"key"}, "tool.key", key_params},
      {{"cancel", "escape"}, "tool.key", cancel_params},
      {{"vcb", "type", "measure"}, "vcb.input", vcb_params},
      {{"view"}, "view.standard", view_params},
      {{"zoom_extents", "zoom-extents"}, "view.zoom_extents", no_params},
  };
  for (const Statement& statement : statements) {
    if (std::ranges::count(statement.keywords, keyword) > 0) return &statement;
  }
  return nullptr;
}

Result<Json> run_statement(McpBackend& backend, std::string_view line) {
  // take_word also shortens `line`, so what is passed to `params` below is the text after the
  // keyword.
  const std::string keyword = ascii_lower(take_word(line));
  const Statement* statement = find_statement(keyword);
  if (!statement) {
    return fail(fmt::format("unknown script word `{}` (command, tool, pointer, key, vcb, view, zoom_extents, cancel)",
                            excerpt(keyword)));
  }
  Json params = QM_TRY(statement->params(statement->holds_json ? line : without_comment(line)));
  // Paths are confined here for whichever backend is used, so a path that the root refuses fails
  // the line before the backend is called.
  return backend.call(statement->method, QM_TRY(confine_param_paths(backend.root(), std::move(params))));
}

std::size_t line_count(std::string_view text) {
  // A last line without a newline counts too: `a\nb` and `a\nb\n` both have 2 lines, and an empty
  // text has 0.
  return std::ranges::count(text, '\n') + (text.empty() || text.ends_with('\n') ? 0 : 1);
}

}  // namespace

ScriptReport run_line_script(McpBackend& backend, std::string_view text, OnError on_error) {
  // Tested before anything runs, so a script that is too long has no effect at all. The error is
  // placed on the first line past the limit, 100001.
  if (line_count(text) > kMaxScriptLines) {
    return {.errors = {{kMaxScriptLines + 1, fmt::format("scripts are limited to {} lines", kMaxScriptLines)}}};
  }

  ScriptReport report;
  std::size_t number = 0;
  for (const std::string_view written : split_lines(text)) {
    // Counted before blank lines and comments are passed over, so that an error carries the line's
    // number in the script as written.
    ++number;
    const std::string_view line = trim(written);
    if (is_blank_or_comment(line)) continue;
    // After a failure under Stop the remaining statements are only counted, and those that already
    // ran are not undone. Blank lines and comments enter neither count.
    if (on_error == OnError::Stop && !report.errors.empty()) {
      ++report.skipped;
    } else if (const auto ran = run_statement(backend, line)) {
      ++report.ok;
    } else {
      report.errors.push_back({number, ran.error()});
    }
  }
  return report;
}

Json script_report_json(const ScriptReport& report) {
  // Begun as an array, so that a run without errors still answers with a list.
  Json errors = Json::array();
  for (const ScriptError& error : report.errors) errors.push_back({{"line", error.line}, {"message", error.message}});
  return {{"errors", std::move(errors)}, {"ok", report.ok}, {"skipped", report.skipped}};
}

}  // namespace qm::mcp
