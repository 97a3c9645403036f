/*
 * Picks values out of JSON whose shape is not guaranteed, giving null or an empty optional where a
 * value is missing or of another type. The readers of single values accept a null pointer, so the
 * result of a lookup can be passed straight to them without a check in between.
 */
#include "geo/answer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "json/member.h"

namespace qm::geo {

const Json* at_pointer(const Json& value, std::string_view pointer) {
  const Json* at = &value;
  while (at && pointer.starts_with('/')) {
    pointer.remove_prefix(1);
    // For "/response/docs" the first round looks up `response` and leaves "/docs", the second
    // looks up `docs` and leaves nothing. An empty pointer gives the value itself.
    const std::size_t end = std::min(pointer.find('/'), pointer.size());
    at = json::member(*at, pointer.substr(0, end));
    pointer.remove_prefix(end);
  }
  return at;
}

std::optional<double> finite_number(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

std::optional<std::string> text(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::string> id_text(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  // This test comes first because the library counts unsigned numbers as integers too, and the
  // largest would not fit a signed one.
  if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
  if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
  return std::nullopt;
}

const Json* array_member(const Json& value, std::string_view key) {
  const Json* found = json::member(value, key);
  return found && found->is_array() ? found : nullptr;
}

std::optional<std::vector<Vec2>> read_ring(const Json& ring) {
  constexpr std::size_t kMaxPositions = 5001;
  if (!ring.is_array()) return std::nullopt;
  std::vector<Vec2> points;
  for (std::size_t i = 0; i < std::min(ring.size(), kMaxPositions); ++i) {
    const Json& position = ring[i];
    if (!position.is_array() || position.size() < 2) continue;
    const auto x = finite_number(&position[0]), y = finite_number(&position[1]);
    if (x && y) points.push_back({*x, *y});
  }
  if (points.size() >= 2 && points.back() == points.front()) points.pop_back();
  // Counted after the closing point is gone: A, B, A leaves two points and so no ring.
  if (points.size() < 3) return std::nullopt;
  return points;
}

Vec2 vertex_mean(const std::vector<Vec2>& points) {
  if (points.empty()) return {};
  Vec2 sum;
  for (const Vec2 p : points) sum += p;
  return sum / static_cast<double>(points.size());
}

}  // namespace qm::geo
