#pragma once

#include <memory>
#include <string>

#include "base/bytes.h"

namespace qm::ui::update {

/// A SHA-256 of bytes that arrive in pieces, on the processor's SHA instructions where it has them and on libsodium
/// elsewhere; the digests are the same either way.
class Sha256 {
 public:
  /// Which routine works through the blocks. `Portable` is libsodium's on every processor, for comparing the two.
  enum class Routine { Fastest, Portable };

  explicit Sha256(Routine routine = Routine::Fastest);
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(ByteView bytes);
  /// The digest of everything given, as 64 lower-case hexadecimal digits; the hash then starts afresh.
  std::string finish_hex();

  /// Whether this processor has the SHA instructions, which `Fastest` then takes.
  static bool has_sha_instructions();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace qm::ui::update
