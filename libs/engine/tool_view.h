#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/words.h"
#include "engine/preview.h"
#include "infer/inference_result.h"
#include "json/json.h"

namespace qm {

enum class ToolCursor : std::uint8_t {
  Arrow,
  Select,
  SelectAdd,
  SelectToggle,
  SelectSubtract,
  Pencil,
  Rectangle,
  Circle,
  Polygon,
  PushPull,
  Move,
  MoveCopy,
  Arc,
  Rotate,
  RotateCopy,
  Scale,
  Offset,
  Flip,
  FlipCopy,
  Eraser,
  Paint,
  Orbit,
  Pan,
  Zoom,
  NotAllowed,
  TapeMeasure,
  Protractor,
  Dimension,
  Text,
  Axes,
};

template <>
struct Words<ToolCursor> {
  using enum ToolCursor;
  static constexpr Word<ToolCursor> table[]{
      {Arrow, "arrow"},
      {Select, "select"},
      {SelectAdd, "select_add"},
      {SelectToggle, "select_toggle"},
      {SelectSubtract, "select_subtract"},
      {Pencil, "pencil"},
      {Rectangle, "rectangle"},
      {Circle, "circle"},
      {Polygon, "polygon"},
      {PushPull, "push_pull"},
      {Move, "move"},
      {MoveCopy, "move_copy"},
      {Arc, "arc"},
      {Rotate, "rotate"},
      {RotateCopy, "rotate_copy"},
      {Scale, "scale"},
      {Offset, "offset"},
      {Flip, "flip"},
      {FlipCopy, "flip_copy"},
      {Eraser, "eraser"},
      {Paint, "paint"},
      {Orbit, "orbit"},
      {Pan, "pan"},
      {Zoom, "zoom"},
      {NotAllowed, "not_allowed"},
      {TapeMeasure, "tape_measure"},
      {Protractor, "protractor"},
      {Dimension, "dimension"},
      {Text, "text"},
      {Axes, "axes"},
  };
};

/// Asks the user whether to run a command.
struct ConfirmRequest {
  std::string title;
  std::string message;
  std::string command;
  Json params;
  bool operator==(const ConfirmRequest&) const = default;
};

/// Asks the user to edit the text of an annotation.
struct EditTextRequest {
  std::string id;
  std::string text;
  bool operator==(const EditTextRequest&) const = default;
};

using ToolRequest = std::variant<ConfirmRequest, EditTextRequest>;

/// All that a tool shows at one moment.
struct ToolView {
  std::string tool{};  ///< Its id; the session fills this in.
  ToolPreview preview{};
  std::optional<InferenceResult> inference{};
  std::optional<std::string> tooltip{};
  std::string vcb_label{};  ///< The caption of the measurements box.
  std::string vcb_value{};
  bool vcb_takes_words = false;  ///< The value may be a word, such as a kind: then a letter typed starts it.
  std::string status{};
  ToolCursor cursor = ToolCursor::Arrow;
  std::optional<IndexSource> hover{};
  std::vector<IndexSource> marked{};
  std::optional<ToolRequest> request{};
};

/// The view as the control port and the MCP server give it.
Json tool_feedback_json(const ToolView& view);
Json inference_json(const InferenceResult& result);

}  // namespace qm
