#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "engine/error.h"
#include "engine/references.h"
#include "geom/vec.h"
#include "json/fwd.h"
#include "model/core/ids.h"
#include "model/view/units.h"

namespace qm {

struct Session;

/// The most elements of a list of ids or points.
inline constexpr std::size_t kMaxListArgument = 10'000;

/// What a command that reaches dimensions and texts acts on. Neither list need exist.
struct EntitiesAndAnnotations {
  std::vector<EntityId> entities;
  std::vector<AnnotationId> annotations;

  bool empty() const { return entities.empty() && annotations.empty(); }
};

/// The arguments of one call of a command. The getters fix what is accepted and how a bad value is reported, so that
/// all commands do it alike. A key that is missing or null is absent; lengths come out in inches.
///
///     const Vec3 center = QM_TRY(args.point("center"));                 // required
///     const Vec3 normal = QM_TRY(args.point_or("normal", kUnitZ));      // with a default
///     const auto sides = QM_TRY(args.optional_count("sides"));          // or none
///     if (sides && *sides < 3) return args.invalid("`sides` must be at least 3");
class Args {
 public:
  /// Borrows `command` and `values`. A bare number in a length text counts `unit`.
  Args(std::string_view command, const Json& values, LengthUnit unit);

  std::string_view command() const { return command_; }
  const Json& values() const { return *values_; }
  LengthUnit unit() const { return unit_; }

  /// The members of another object, such as one of the arguments, read and reported in the same way.
  Args within(const Json& values) const { return {command_, values, unit_}; }

  /// The value under `key`; null when it is absent.
  const Json* find(std::string_view key) const;
  bool has(std::string_view key) const { return find(key) != nullptr; }

  EngineResult<std::optional<std::string>> optional_text(std::string_view key) const;
  EngineResult<std::string> text_or(std::string_view key, std::string_view fallback) const;

  EngineResult<std::optional<bool>> optional_flag(std::string_view key) const;
  EngineResult<bool> flag_or(std::string_view key, bool fallback) const;

  EngineResult<std::optional<double>> optional_number(std::string_view key) const;
  EngineResult<double> number_or(std::string_view key, double fallback) const;

  /// A whole number that is not negative.
  EngineResult<std::optional<std::uint64_t>> optional_count(std::string_view key) const;
  EngineResult<std::uint64_t> count_or(std::string_view key, std::uint64_t fallback) const;

  EngineResult<double> length(std::string_view key) const;
  EngineResult<std::optional<double>> optional_length(std::string_view key) const;
  EngineResult<double> length_or(std::string_view key, double fallback) const;

  EngineResult<Vec3> point(std::string_view key) const;
  EngineResult<std::optional<Vec3>> optional_point(std::string_view key) const;
  EngineResult<Vec3> point_or(std::string_view key, const Vec3& fallback) const;

  /// A required list of points.
  EngineResult<std::vector<Vec3>> points(std::string_view key) const;

  /// The width or height of an image, from 16 to 8192.
  EngineResult<std::uint32_t> pixels_or(std::string_view key, std::uint32_t fallback) const;

  /// The entities to act on: `ids` as given, else `id`, else the selection. They need not exist.
  EngineResult<std::vector<EntityId>> ids(const Session& session) const;

  /// As `ids`, where annotations may be named among the entities ("a3") and the selection brings its annotations.
  EngineResult<EntitiesAndAnnotations> ids_and_annotations(const Session& session) const;

  /// The elements of `list`, the array under `key`, as ids of one kind.
  EngineResult<std::vector<InstanceId>> instance_ids(std::string_view key, const Json& list) const;

  /// `return args.invalid("`{}` must be positive", key);` refuses the arguments.
  template <class... Values>
  CommandFailure invalid(fmt::format_string<Values...> format, Values&&... values) const {
    return invalid_params(command_, fmt::vformat(format, fmt::make_format_args(values...)));
  }

  /// The refusal "`key` must be <expected>, got <its value>".
  CommandFailure must_be(std::string_view key, std::string_view expected) const;

 private:
  std::string_view command_;
  const Json* values_;
  LengthUnit unit_;
};

}  // namespace qm
