/*
 * Reads a command's arguments out of JSON and turns a value of the wrong kind into a failure that
 * names its key. Single values go through one helper, which looks the key up, parses what it finds
 * and keeps an absent argument apart from a wrong one; lists go through another, element by
 * element. The readers that take a fallback are built on the optional ones, and pass their
 * failures on. The readers of ids fall back on the session's selection instead.
 */
#include "engine/args.h"

#include <type_traits>

#include "engine/session.h"
#include "json/json.h"
#include "model/view/annotations.h"

namespace qm {
namespace {

constexpr std::uint64_t kMinPixels = 16;
constexpr std::uint64_t kMaxPixels = 8192;

/// Reads the argument under `key`, if there is one, with a `parse` that gives none for what is not `expected`.
template <class Parse, class Parsed = std::invoke_result_t<Parse, const Json&>>
EngineResult<Parsed> read_argument(const Args& args, std::string_view key, std::string_view expected, Parse parse) {
  // An absent argument is a success that holds an empty optional; only a value that is there and
  // does not parse is a failure. The fallbacks rest on this difference.
  const Json* value = args.find(key);
  if (!value) return Parsed();
  Parsed parsed = parse(*value);
  if (!parsed) return args.must_be(key, expected);
  return parsed;
}

// Reads the whole list or nothing: the first element that does not parse ends it, and the message
// quotes that element. `key` serves only the message. Order and duplicates are kept, and an empty
// list gives an empty vector.
template <class Parse, class Parsed = std::invoke_result_t<Parse, const Json&>>
EngineResult<std::vector<typename Parsed::value_type>> read_elements(const Args& args, std::string_view key,
                                                                     const Json& list, std::string_view expected,
                                                                     Parse parse) {
  std::vector<typename Parsed::value_type> elements;
  for (const Json& value : list) {
    const Parsed parsed = parse(value);
    if (!parsed) return args.invalid("`{}`: {} is not {}", key, value_preview(value), expected);
    elements.push_back(*parsed);
  }
  return elements;
}

/// A `parse` for the values that are of one JSON type.
template <class T>
auto as(bool (Json::*is_type)() const noexcept) {
  return [is_type](const Json& value) { return (value.*is_type)() ? std::optional(value.get<T>()) : std::nullopt; };
}

}  // namespace

// Only the address of `values` is kept, so the JSON must outlive this object.
Args::Args(std::string_view command, const Json& values, LengthUnit unit)
    : command_(command), values_(&values), unit_(unit) {}

// An explicit null counts as absent, so a caller may send null to get the fallback.
const Json* Args::find(std::string_view key) const {
  const auto found = values_->find(key);
  return found == values_->end() || found->is_null() ? nullptr : &*found;
}

CommandFailure Args::must_be(std::string_view key, std::string_view expected) const {
  const Json* value = find(key);
  return invalid("`{}` must be {}, got {}", key, expected, value ? value_preview(*value) : "null");
}

EngineResult<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  return read_argument(*this, key, "a string", as<std::string>(&Json::is_string));
}

// The fallback stands in for an absent text only. A value of another type, such as 5, is a failure
// and not a reason to fall back; the other readers with a fallback do the same.
EngineResult<std::string> Args::text_or(std::string_view key, std::string_view fallback) const {
  return QM_TRY(optional_text(key)).value_or(std::string(fallback));
}

EngineResult<std::optional<bool>> Args::optional_flag(std::string_view key) const {
  return read_argument(*this, key, "true or false", as<bool>(&Json::is_boolean));
}

EngineResult<bool> Args::flag_or(std::string_view key, bool fallback) const {
  return QM_TRY(optional_flag(key)).value_or(fallback);
}

EngineResult<std::optional<double>> Args::optional_number(std::string_view key) const {
  return read_argument(*this, key, "a number", as<double>(&Json::is_number));
}

EngineResult<double> Args::number_or(std::string_view key, double fallback) const {
  return QM_TRY(optional_number(key)).value_or(fallback);
}

EngineResult<std::optional<std::uint64_t>> Args::optional_count(std::string_view key) const {
  return read_argument(*this, key, "a whole number ≥ 0", parse_count_value);
}

EngineResult<std::uint64_t> Args::count_or(std::string_view key, std::uint64_t fallback) const {
  return QM_TRY(optional_count(key)).value_or(fallback);
}

EngineResult<std::optional<double>> Args::optional_length(std::string_view key) const {
  return read_argument(*this, key, "a length", [&](const Json& value) { return parse_length_value(value, unit_); });
}

EngineResult<double> Args::length_or(std::string_view key, double fallback) const {
  return QM_TRY(optional_length(key)).value_or(fallback);
}

// Presence is checked first because `length_or` would give 0 both for a missing length and for a
// real length of 0.
EngineResult<double> Args::length(std::string_view key) const {
  if (!has(key)) return invalid("`{}` (length) is required", key);
  return length_or(key, 0);
}

EngineResult<std::optional<Vec3>> Args::optional_point(std::string_view key) const {
  return read_argument(*this, key, "[x, y, z]", [&](const Json& value) { return parse_point_value(value, unit_); });
}

EngineResult<Vec3> Args::point_or(std::string_view key, const Vec3& fallback) const {
  return QM_TRY(optional_point(key)).value_or(fallback);
}

EngineResult<Vec3> Args::point(std::string_view key) const {
  if (!has(key)) return invalid("`{}` ([x, y, z]) is required", key);
  return point_or(key, {});
}

// A missing list and one that is no array get the same message. The size is checked before any
// point is parsed, and an empty array passes.
EngineResult<std::vector<Vec3>> Args::points(std::string_view key) const {
  const Json* list = find(key);
  if (!list || !list->is_array()) return invalid("`{}` (array of [x, y, z]) is required", key);
  if (list->size() > kMaxListArgument) return invalid("`{}`: at most {} points", key, kMaxListArgument);
  return read_elements(*this, key, *list, "[x, y, z]",
                       [&](const Json& value) { return parse_point_value(value, unit_); });
}

EngineResult<std::uint32_t> Args::pixels_or(std::string_view key, std::uint32_t fallback) const {
  const std::uint64_t pixels = QM_TRY(count_or(key, fallback));
  // Both bounds are allowed, and the fallback is held to them too. The check comes before the
  // narrowing to 32 bits: 4294967312 would otherwise wrap round to 16 and pass.
  if (pixels < kMinPixels || pixels > kMaxPixels)
    return invalid("`{}` must be {}…{} pixels", key, kMinPixels, kMaxPixels);
  return static_cast<std::uint32_t>(pixels);
}

// `ids` wins over `id`, and the selection is used only when both are absent or null. An empty
// `ids` array therefore names nothing, rather than the selection.
EngineResult<std::vector<EntityId>> Args::ids(const Session& session) const {
  constexpr std::string_view kExpected = R"(an entity id like "f12")";
  if (const Json* list = find("ids")) {
    if (!list->is_array()) return must_be("ids", "an array of entity ids");
    if (list->size() > kMaxListArgument) return invalid("too many ids");
    return read_elements(*this, "ids", *list, kExpected, parse_geometry_id_value);
  }
  if (const Json* id = find("id")) {
    // The single id is wrapped in a list of one so that it gets the same parsing and message. The
    // parentheses matter: they ask for one copy of the id, where braces would list the number 1 as
    // an element.
    return read_elements(*this, "id", Json::array_t(1, *id), kExpected, parse_geometry_id_value);
  }
  return session.selection.ids();
}

EngineResult<EntitiesAndAnnotations> Args::ids_and_annotations(const Session& session) const {
  const Json* list = find("ids");
  if (!list || !list->is_array()) {
    // A lone `id`, or an `ids` that is no array, is left to `ids`, which reads the one and reports
    // the other. Annotations come only from an `ids` array or from the selection.
    if (list || find("id")) return EntitiesAndAnnotations{QM_TRY(ids(session)), {}};
    return EntitiesAndAnnotations{session.selection.ids(),
                                  {session.selected_annotations.begin(), session.selected_annotations.end()}};
  }
  if (list->size() > kMaxListArgument) return invalid("too many ids");
  EntitiesAndAnnotations named;
  Json::array_t entities;
  for (const Json& value : *list) {
    const std::optional<AnnotationId> annotation =
        value.is_string() ? parse_annotation_ref(value.get_ref<const std::string&>()) : std::nullopt;
    if (annotation) {
      named.annotations.push_back(*annotation);
    } else {
      entities.push_back(value);
    }
  }
  named.entities = QM_TRY(
      read_elements(*this, "ids", Json(std::move(entities)), R"(an entity id like "f12")", parse_geometry_id_value));
  return named;
}

// The caller passes the list itself; `key` is not looked up here and only names the argument in a
// failure.
EngineResult<std::vector<InstanceId>> Args::instance_ids(std::string_view key, const Json& list) const {
  return read_elements(*this, key, list, R"(an instance id like "i3")", parse_id_value<InstanceId>);
}

}  // namespace qm
