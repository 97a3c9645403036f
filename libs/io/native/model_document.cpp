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
  json::write(writer, model);
  if (writer.lost_a_number()) return fail(IoError::model(kPlace, ModelError::non_finite()));
  return std::move(writer).take();
}

IoResult<Model> read_model_document(std::string_view text) {
  return map_error(json::from_text<Model>(text),
                   [](const json::Error& error) { return IoError::parse(kPlace, error.text()); });
}

IoResult<> repair_and_check_document(Model& model) {
  if (!camera_is_valid(model.camera)) model.camera = Camera{};
  sanitize_view_settings(model);
  return map_error(validate_model(model),
                   [](const ModelError& error) { return IoError::invalid_model(kPlace, error); });
}

}  // namespace qm
