/*
 * Turns settings into JSON values and back, using the same records as the native file. Each
 * function only picks the type, and the record for that type does the work. The record headers
 * must stay included, because the conversions are instantiated here.
 */
#include "io/records/values.h"

#include "io/records/annotations.h"
#include "io/records/geometry.h"
#include "io/records/rendering.h"
#include "io/records/scenes.h"
#include "io/records/view.h"
#include "json/convert.h"

namespace qm {
namespace {

// Keeps a value as it is and reduces a JSON error to its text, so callers need not know the
// `json::Error` type.
template <class T>
Result<T> from_json(const Json& value) {
  return map_error(json::from_value<T>(value), [](const json::Error& error) { return error.text(); });
}

}  // namespace

Json style_to_json(const Style& style) { return json::to_value(style); }
Json camera_to_json(const Camera& camera) { return json::to_value(camera); }
Json location_to_json(const GeoLocation& location) { return json::to_value(location); }
Json shadows_to_json(const ShadowSettings& shadows) { return json::to_value(shadows); }
Json fog_to_json(const FogSettings& fog) { return json::to_value(fog); }
Json scene_properties_to_json(const SceneProperties& properties) { return json::to_value(properties); }
Json animation_settings_to_json(const AnimationSettings& animation) { return json::to_value(animation); }
Json annotation_to_json(const Annotation& annotation) { return json::to_value(annotation); }

Result<Style> style_from_json(const Json& value) { return from_json<Style>(value); }
Result<Camera> camera_from_json(const Json& value) { return from_json<Camera>(value); }

}  // namespace qm
