#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "io/io_error.h"
#include "json/fwd.h"

namespace qm {

/// A place in a glTF document, which may hold anything or nothing. Asked for what is not there, it answers none.
class GltfValue {
 public:
  GltfValue() = default;
  explicit GltfValue(const Json& value) : value_(&value) {}

  bool exists() const { return value_ != nullptr; }
  bool is_object() const;
  bool is_true() const;

  /// The member of an object.
  GltfValue operator[](std::string_view key) const;
  /// The element of an array.
  GltfValue element(std::uint64_t index) const;
  /// The number of elements of an array; 0 for anything else.
  std::size_t size() const;

  /// A member that is an array of at most a million elements, or absent.
  IoResult<GltfValue> array_field(std::string_view key) const;

  std::optional<std::string_view> text() const;
  /// A whole number that is not negative, written without a point or an exponent.
  std::optional<std::uint64_t> index() const;
  /// The elements of an array that are such numbers.
  std::vector<std::uint64_t> indices() const;
  /// A finite number.
  std::optional<double> number() const;
  /// An array of exactly `count` finite numbers.
  std::optional<std::vector<double>> numbers(std::size_t count) const;

 private:
  const Json* value_ = nullptr;
};

}  // namespace qm
