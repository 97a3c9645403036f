#include "ui/update/sha256.h"

#include <sodium.h>

#include "base/check.h"

namespace qm::ui::update {

struct Sha256::Context {
  crypto_hash_sha256_state state;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  QM_CHECK(sodium_init() >= 0 && crypto_hash_sha256_init(&context_->state) == 0);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(ByteView bytes) {
  QM_CHECK(crypto_hash_sha256_update(&context_->state, bytes.data(), bytes.size()) == 0);
}

std::string Sha256::finish_hex() {
  unsigned char digest[crypto_hash_sha256_BYTES];
  QM_CHECK(crypto_hash_sha256_final(&context_->state, digest) == 0);
  QM_CHECK(crypto_hash_sha256_init(&context_->state) == 0);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

}  // namespace qm::ui::update
