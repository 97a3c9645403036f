#pragma once

#include <memory>
#include <string>

#include "base/bytes.h"

namespace qm::ui::update {

/// A SHA-256 of bytes that arrive in pieces, on libsodium.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(ByteView bytes);
  /// The digest of everything given, as 64 lower-case hexadecimal digits; the hash then starts afresh.
  std::string finish_hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace qm::ui::update
