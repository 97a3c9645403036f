#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/file.h"
#include "base/result.h"
#include "dae/error.h"
#include "model/core/model_error.h"

namespace qm {

/// Why a file could not be read or written, in any format. Make one with the function of its kind. A `place` says
/// where the error arose: a format's name, that with a line number, "import", or a path.
class IoError {
 public:
  enum class Kind {
    Parse,
    Limit,
    Container,
    SuspiciousRatio,
    Manifest,
    NewerVersion,
    InvalidModel,
    Model,
    UnsupportedFormat,
    NothingToImport,
    Collada,
    Io,
  };

  /// A failure of the file system. Implicit, so that `QM_TRY(read_file_limited(...))` passes it on.
  IoError(const FileError& error);

  /// The file breaks the rules of its format.
  static IoError parse(std::string_view place, std::string_view message);
  /// The file holds more of `what` than `limit`.
  static IoError limit(std::string_view place, std::string_view what, std::uint64_t limit);
  /// The native file is no sound archive.
  static IoError container(std::string_view message);
  static IoError suspicious_ratio(std::string_view entry, std::uint64_t ratio);
  static IoError manifest(std::string_view message);
  static IoError newer_version(std::uint64_t found, std::uint64_t supported);
  /// The file was read, but its model fails the whole-model check.
  static IoError invalid_model(std::string_view place, const ModelError& error);
  /// A modelling operation refused what the file describes.
  static IoError model(std::string_view place, const ModelError& error);
  static IoError unsupported_format(std::string_view message);
  static IoError nothing_to_import(std::string_view what);
  /// A COLLADA text could not be read or written.
  static IoError collada(const DaeError& error);

  Kind kind() const { return kind_; }
  /// The text shown to users and callers.
  const std::string& message() const { return message_; }

  bool operator==(const IoError&) const = default;

 private:
  IoError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  Kind kind_;
  std::string message_;
};

/// What reading or writing a file returns.
template <class T = void>
using IoResult = Result<T, IoError>;

/// `result`, with a refusal of the model as an error at `place`.
template <class T>
IoResult<T> in_file(std::string_view place, ModelResult<T> result) {
  return map_error(std::move(result), [&](const ModelError& error) { return IoError::model(place, error); });
}

}  // namespace qm
