#include "ui/update/sha256.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <variant>

#include <sodium.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "base/check.h"

namespace qm::ui::update {
namespace {

constexpr std::size_t kBlockBytes = 64;

/// The first 32 bits of the fractional parts of the square roots of the first eight primes.
constexpr std::array<std::uint32_t, 8> kInitialHash{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

/// The first 32 bits of the fractional parts of the cube roots of the first 64 primes, one for each round.
alignas(16) constexpr std::array<std::uint32_t, 64> kRoundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

#if defined(__x86_64__)

/// Four rounds. The state is split as the round instruction takes it: A, B, E and F in `abef`, C, D, G and H in
/// `cdgh`, the first named in the highest lane; `wk` holds the four rounds' message words plus their constants. Two
/// rounds on, the old A, B, E and F are the new C, D, G and H, so the two registers swap roles twice.
[[gnu::target("sha,sse4.1")]] inline void four_rounds(__m128i& abef, __m128i& cdgh, __m128i wk) {
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
}

/// The four words that start at the second word of `low` and run on into `high`: W[t-7] to W[t-4] of a group.
[[gnu::target("sha,sse4.1"), gnu::always_inline]] inline __m128i from_second_word(__m128i high, __m128i low) {
#if defined(__clang__)
  return _mm_alignr_epi8(high, low, 4);
#else
  // The intrinsic passes its shift on as a variable, which the instruction refuses in a build that does not optimise
  // this file; the builtin takes it as written, in bits.
  return (__m128i)__builtin_ia32_palignr128((__v2di)high, (__v2di)low, 32);
#endif
}

/// Works `count` blocks of 64 bytes into `hash`, on the processor's SHA instructions.
[[gnu::target("sha,sse4.1")]] void compress_on_sha_instructions(std::array<std::uint32_t, 8>& hash,
                                                                const std::uint8_t* blocks, std::size_t count) {
  // Message words are big-endian.
  const __m128i byte_swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  __m128i abef = _mm_set_epi32(int(hash[0]), int(hash[1]), int(hash[4]), int(hash[5]));
  __m128i cdgh = _mm_set_epi32(int(hash[2]), int(hash[3]), int(hash[6]), int(hash[7]));
  for (; count > 0; --count, blocks += kBlockBytes) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    // The schedule's latest sixteen words, four to a register, the earliest in the lowest lane.
    __m128i words[4];
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      __m128i& next = words[group % 4];
      if (group < 4) {
        next = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)), byte_swap);
      } else {
        // W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16], for t from 4 × group: the first instruction adds
        // σ0(W[t-15]) to W[t-16], W[t-7] comes from the two groups before this one, and the second adds σ1(W[t-2]).
        const __m128i last = words[(group + 3) % 4];
        const __m128i seventh_back = from_second_word(last, words[(group + 2) % 4]);
        next =
            _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(next, words[(group + 1) % 4]), seventh_back), last);
      }
      four_rounds(abef, cdgh,
                  _mm_add_epi32(next, _mm_load_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * group]))));
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  alignas(16) std::array<std::uint32_t, 4> lanes;
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes.data()), abef);
  hash[0] = lanes[3], hash[1] = lanes[2], hash[4] = lanes[1], hash[5] = lanes[0];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes.data()), cdgh);
  hash[2] = lanes[3], hash[3] = lanes[2], hash[6] = lanes[1], hash[7] = lanes[0];
}

bool detect_sha_instructions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool sse41 = (ecx & bit_SSE4_1) != 0 && (ecx & bit_SSSE3) != 0;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return sse41 && (ebx & bit_SHA) != 0;
}

#else

void compress_on_sha_instructions(std::array<std::uint32_t, 8>&, const std::uint8_t*, std::size_t) { QM_UNREACHABLE(); }
bool detect_sha_instructions() { return false; }

#endif

/// The hash in our own hands, for the processor's SHA instructions: the chaining value, the bytes short of a block,
/// and the length so far.
struct OwnBlocks {
  std::array<std::uint32_t, 8> hash = kInitialHash;
  std::array<std::uint8_t, kBlockBytes> pending{};
  std::size_t pending_bytes = 0;
  std::uint64_t length = 0;

  void compress(const std::uint8_t* blocks, std::size_t count) { compress_on_sha_instructions(hash, blocks, count); }

  void update(ByteView bytes) {
    if (bytes.empty()) return;
    length += bytes.size();
    if (pending_bytes > 0) {
      const std::size_t taken = std::min(kBlockBytes - pending_bytes, bytes.size());
      std::memcpy(pending.data() + pending_bytes, bytes.data(), taken);
      pending_bytes += taken;
      bytes = bytes.subspan(taken);
      if (pending_bytes < kBlockBytes) return;
      compress(pending.data(), 1);
      pending_bytes = 0;
    }
    const std::size_t whole = bytes.size() / kBlockBytes;
    if (whole > 0) compress(bytes.data(), whole);
    const ByteView rest = bytes.subspan(whole * kBlockBytes);
    if (!rest.empty()) std::memcpy(pending.data(), rest.data(), rest.size());
    pending_bytes = rest.size();
  }

  /// Pads the message with a one bit, zeros and its length in bits, and gives the hash's words as big-endian bytes.
  std::array<std::uint8_t, 32> finish() {
    const std::uint64_t bits = length * 8;
    pending[pending_bytes++] = 0x80;
    if (pending_bytes > kBlockBytes - 8) {
      std::fill(pending.begin() + std::ptrdiff_t(pending_bytes), pending.end(), 0);
      compress(pending.data(), 1);
      pending_bytes = 0;
    }
    std::fill(pending.begin() + std::ptrdiff_t(pending_bytes), pending.end() - 8, 0);
    for (std::size_t i = 0; i < 8; ++i) pending[kBlockBytes - 1 - i] = std::uint8_t(bits >> (8 * i));
    compress(pending.data(), 1);
    std::array<std::uint8_t, 32> digest;
    for (std::size_t i = 0; i < 32; ++i) digest[i] = std::uint8_t(hash[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
  }
};

}  // namespace

bool Sha256::has_sha_instructions() {
  static const bool has = detect_sha_instructions();
  return has;
}

struct Sha256::Context {
  std::variant<OwnBlocks, crypto_hash_sha256_state> state;
};

Sha256::Sha256(Routine routine) : context_(std::make_unique<Context>()) {
  if (routine == Routine::Fastest && has_sha_instructions()) return;
  auto& state = context_->state.emplace<crypto_hash_sha256_state>();
  QM_CHECK(sodium_init() >= 0 && crypto_hash_sha256_init(&state) == 0);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(ByteView bytes) {
  if (auto* own = std::get_if<OwnBlocks>(&context_->state)) return own->update(bytes);
  auto& state = std::get<crypto_hash_sha256_state>(context_->state);
  QM_CHECK(crypto_hash_sha256_update(&state, bytes.data(), bytes.size()) == 0);
}

std::string Sha256::finish_hex() {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest;
  if (auto* own = std::get_if<OwnBlocks>(&context_->state)) {
    digest = own->finish();
    *own = OwnBlocks{};
  } else {
    auto& state = std::get<crypto_hash_sha256_state>(context_->state);
    QM_CHECK(crypto_hash_sha256_final(&state, digest.data()) == 0);
    QM_CHECK(crypto_hash_sha256_init(&state) == 0);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

}  // namespace qm::ui::update
