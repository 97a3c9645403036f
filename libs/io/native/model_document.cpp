/*
 * Turns a whole model into one JSON text and back, with a single field table serving both
 * directions. Both readers share one path and differ in whether the text may be released along the
 * way. Reading only parses; a model becomes fit for use after the separate repair and check, which
 * mends settings first and validates last.
 */
#include "io/native/model_document.h"

#include <utility>

#include "io/records/annotations.h"
#include "io/records/attributes.h"
#include "io/records/definitions.h"
#include "io/records/entities.h"
#include "io/records/garden.h"
#include "io/records/materials.h"
#include "io/records/rendering.h"
#include "io/records/scenes.h"
#include "io/records/tags.h"
#include "io/records/view.h"
#include "json/text.h"
#include "model/core/validate.h"
#include "model/view/sanitize.h"

namespace qm {
namespace {

constexpr std::string_view kPlace = ".qmo model.json";

/// A generous guess at the length of the document, so that its text is written into one buffer that never moves. The
/// bytes of each record allow for ids of seven digits and for the usual number of links.
std::size_t expected_length(const Model& model) {
  // Bytes per record: 1,000 vertices, 2,000 edges and 1,000 faces come to 96,000 + 320,000 +
  // 384,000 = 800,000.
  constexpr std::size_t kVertex = 96, kEdge = 160, kFace = 384, kInstance = 512, kDefinition = 512;
  const auto length_of = [&](const Entities& entities) {
    return entities.vertices.size() * kVertex + entities.edges.size() * kEdge + entities.faces.size() * kFace +
           entities.instances.size() * kInstance;
  };
  std::size_t length = length_of(model.root);
  // A definition counts once however many instances place it, as the document holds it once. Tags,
  // materials, scenes and the other fields add nothing to the sum.
  for (const auto& [id, definition] : model.definitions) length += kDefinition + length_of(definition.entities);
  return length;
}

}  // namespace

template <>
struct json::Record<Model> {
  static constexpr std::string_view name = "Model";
  static constexpr std::tuple fields{
      required("root", &Model::root),
      required("definitions", &Model::definitions),
      required("tags", &Model::tags),
      required("materials", &Model::materials),
      defaulted("camera", &Model::camera),
      defaulted("units", &Model::units),
      defaulted("rendering", &Model::rendering),
      defaulted("sections", &Model::sections),
      defaulted("annotations", &Model::annotations),
      defaulted("scenes", &Model::scenes),
      defaulted("garden_time", &Model::garden_time),
      omitted("attributes", &Model::attributes),
      omitted("ground", &Model::ground),
      required("next_definition", &Model::next_definition),
  };
};

IoResult<std::string> write_model_document(const Model& model) {
  json::Writer writer;
  writer.reserve(expected_length(model));
  json::write(writer, model);
  // The writer notes a number that it could not write and carries on, so this one check after the
  // last field covers the whole model.
  if (writer.lost_a_number()) return fail(IoError::model(kPlace, ModelError::non_finite()));
  return std::move(writer).take();
}

namespace {

IoResult<Model> read_document(json::Reader& reader) {
  reader.allow_runs();
  Model model = json::read_new<Model>(reader);
  // Reading reports no error of its own; the reader keeps it until `finish`, so the model must not
  // be used before this test has passed.
  if (auto done = reader.finish(); !done) return fail(IoError::parse(kPlace, done.error().text()));
  return model;
}

}  // namespace

IoResult<Model> read_model_document(std::string_view text) {
  json::Reader reader(text);
  return read_document(reader);
}

IoResult<Model> read_model_document(MappedText text) {
  json::Reader reader(text.text());
  // This has to come before the reading starts. The reader looks into `text`, a parameter that
  // outlives it, and the text is spent afterwards.
  reader.allow_release(text.bytes());
  return read_document(reader);
}

IoResult<> repair_and_check_document(Model& model) {
  // Mending comes before validation, so that a bad camera or setting does not cost the user the
  // file. An invalid camera is replaced as a whole, not field by field. The model stays changed
  // even when validation then fails.
  if (!camera_is_valid(model.camera)) model.camera = Camera{};
  sanitize_view_settings(model);
  return map_error(validate_model(model),
                   [](const ModelError& error) { return IoError::invalid_model(kPlace, error); });
}

}  // namespace qm
