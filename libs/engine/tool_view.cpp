/*
 * Builds the JSON form of a tool's view and of an inference result. `tool_feedback_json` puts the
 * whole together from small converters, and `array_of` applies these to lists. Absent optional
 * values are written as null, so that a reader finds the same keys each time; only `request` is a
 * key that comes and goes.
 */
#include "engine/tool_view.h"

#include "base/overloaded.h"
#include "engine/results.h"

namespace qm {
namespace {

template <class Items, class Convert>
Json array_of(const Items& items, Convert convert) {
  // Starting from an explicit array makes an empty list come out as [], where a default `Json`
  // would be null.
  Json array = Json::array();
  for (const auto& item : items) array.push_back(convert(item));
  return array;
}

Json channels(Rgba8 colour) { return {colour.r, colour.g, colour.b, colour.a}; }

Json source_json(const IndexSource& source) { return entity_ref_to_json(source.path, source.id); }

Json line_json(const PreviewLine& line) {
  return {{"a", line.a}, {"b", line.b}, {"color", channels(line.color)}, {"dashed", line.dashed}};
}

Json point_json(const PreviewPoint& point) { return {{"p", point.p}, {"color", channels(point.color)}}; }

Json face_json(const PreviewFace& face) { return {{"points", face.points}, {"color", channels(face.color)}}; }

Json preview_json(const ToolPreview& preview) {
  return {{"lines", array_of(preview.lines, line_json)},
          {"points", array_of(preview.points, point_json)},
          {"faces", array_of(preview.faces, face_json)}};
}

// The question carries the command and its parameters, since nothing is kept here for the answer
// to refer to.
Json request_json(const ToolRequest& request) {
  return match(
      request,
      [](const ConfirmRequest& confirm) {
        return Json{{"kind", "confirm"},
                    {"title", confirm.title},
                    {"message", confirm.message},
                    {"command", confirm.command},
                    {"params", confirm.params}};
      },
      [](const EditTextRequest& edit) {
        return Json{{"kind", "edit_text"}, {"id", edit.id}, {"text", edit.text}};
      });
}

Json kind_json(const InferenceResult& result) {
  const std::string word(word_of(result.kind));
  // These two kinds say little without their axis, so they become an object with one entry, the
  // kind's word as key and the axis's word as value. The others are a bare string, and a reader
  // has to accept both shapes.
  if (result.kind != InferenceKind::OnAxis && result.kind != InferenceKind::FromPoint) return word;
  return {{word, word_of(result.axis)}};
}

}  // namespace

Json inference_json(const InferenceResult& result) {
  return {
      {"point", result.point},
      {"kind", kind_json(result)},
      {"entity", result.entity ? source_json(*result.entity) : Json()},
      {"tooltip", result.tooltip},
      {"direction", or_null(result.direction)},
      {"guide", result.guide ? Json::array({result.guide->a, result.guide->b}) : Json()},
      {"dashed", result.dashed},
      {"color", channels(result.color)},
      {"face_normal", or_null(result.face_normal)},
      {"in_instance", result.in_instance},
      {"locked", result.locked},
      {"annotation", result.annotation ? Json(result.annotation->value) : Json()},
  };
}

// Takes `view.tool` as it is. `tool_own_view` fills it in, so a view straight from a tool may
// still have it empty.
Json tool_feedback_json(const ToolView& view) {
  Json feedback{
      {"tool", view.tool},
      {"preview", preview_json(view.preview)},
      {"inference", view.inference ? inference_json(*view.inference) : Json()},
      {"tooltip", or_null(view.tooltip)},
      {"vcb_label", view.vcb_label},
      {"vcb_value", view.vcb_value},
      {"status", view.status},
      {"cursor", word_of(view.cursor)},
      {"hover", view.hover ? source_json(*view.hover) : Json()},
      {"marked", array_of(view.marked, source_json)},
  };
  if (view.request) feedback["request"] = request_json(*view.request);
  return feedback;
}

}  // namespace qm
