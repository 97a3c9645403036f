/*
 * Reads JSON without trusting its shape: each accessor checks the type first and answers with an
 * empty value, none or 0 when it does not fit. Lookups can therefore be chained and only the last
 * result tested. `array_field` alone reports an error, for a member of the wrong type or one that
 * is too long.
 */
#include "io/gltf/value.h"

#include <cmath>

#include <fmt/format.h>

#include "io/gltf/container.h"
#include "json/json.h"

namespace qm {

bool GltfValue::is_object() const { return value_ && value_->is_object(); }

bool GltfValue::is_true() const { return value_ && value_->is_boolean() && value_->get<bool>(); }

GltfValue GltfValue::operator[](std::string_view key) const {
  if (!is_object()) return {};
  const auto member = value_->find(key);
  return member == value_->end() ? GltfValue() : GltfValue(*member);
}

GltfValue GltfValue::element(std::uint64_t index) const {
  return index < size() ? GltfValue((*value_)[index]) : GltfValue();
}

std::size_t GltfValue::size() const { return value_ && value_->is_array() ? value_->size() : 0; }

IoResult<GltfValue> GltfValue::array_field(std::string_view key) const {
  constexpr std::size_t kMaxElements = 1'000'000;
  const GltfValue field = (*this)[key];
  // A member that is null passes like an absent one, and its size is 0.
  if (field.exists() && !field.value_->is_null() && !field.value_->is_array()) {
    return gltf_error(fmt::format("`{}` is not an array", key));
  }
  if (field.size() > kMaxElements) return fail(IoError::limit(kGltfImport, key, kMaxElements));
  return field;
}

std::optional<std::string_view> GltfValue::text() const {
  if (!value_ || !value_->is_string()) return std::nullopt;
  // The view points into the string held by the JSON value, so it must not outlive that value.
  return value_->get_ref<const std::string&>();
}

std::optional<std::uint64_t> GltfValue::index() const {
  if (!value_ || !value_->is_number_unsigned()) return std::nullopt;
  return value_->get<std::uint64_t>();
}

std::vector<std::uint64_t> GltfValue::indices() const {
  std::vector<std::uint64_t> found;
  for (std::size_t i = 0; i < size(); ++i) {
    // Other entries are passed over, so places can shift: [4, -1, 7] gives 4 and 7.
    if (const std::optional<std::uint64_t> entry = element(i).index()) found.push_back(*entry);
  }
  return found;
}

std::optional<double> GltfValue::number() const {
  if (!value_ || !value_->is_number() || !std::isfinite(value_->get<double>())) return std::nullopt;
  return value_->get<double>();
}

std::optional<std::vector<double>> GltfValue::numbers(std::size_t count) const {
  // Anything but an array has size 0, so with a `count` of 0 it yields an empty list, not none.
  if (size() != count) return std::nullopt;
  std::vector<double> found;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<double> entry = element(i).number();
    if (!entry) return std::nullopt;
    found.push_back(*entry);
  }
  return found;
}

}  // namespace qm
