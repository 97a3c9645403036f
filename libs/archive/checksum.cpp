#include "archive/checksum.h"

#include <cstddef>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/parallel.h"

namespace qm {
namespace {

/// Large enough that joining the pieces' checksums costs nothing beside working them out.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

#if defined(__x86_64__)

/// Eight lanes of 32 bytes, each carried 2,048 bits on by two carry-less products a step.
constexpr std::size_t kLanes = 8;
constexpr std::size_t kStepBytes = 32 * kLanes;

/// The factors that carry sixteen bytes forward by d bits, for their low and their high eight bytes: x^(d + 32) and
/// x^(d - 32) modulo the ZIP polynomial, bit-reflected and shifted left by one. A step carries 2,048 bits, the last
/// folds 128.
constexpr long long kStepLow = 0x11542778a;
constexpr long long kStepHigh = 0x1322d1430;
constexpr long long kHalfLow = 0x1751997d0;
constexpr long long kHalfHigh = 0x0ccaa009e;

__attribute__((target("avx2,pclmul,vpclmulqdq"))) __m256i load_lane(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

/// The CRC-32 of at least one step of `data`, 256 bytes a step with the wide carry-less multiply. The state is folded
/// down to 16 bytes whose checksum from a zero register is the checksum so far; the library's routine takes it and
/// the tail from there.
__attribute__((target("avx2,pclmul,vpclmulqdq"))) std::uint32_t crc32_wide(ByteView data) {
  const std::uint8_t* at = data.data();
  __m256i lanes[kLanes];
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kLanes; ++i) lanes[i] = load_lane(at + 32 * i);
  // The register starts as all ones, which is the same as complementing the first four bytes.
  lanes[0] = _mm256_xor_si256(lanes[0], _mm256_set_epi64x(0, 0, 0, 0xFFFFFFFF));
  const std::size_t steps = data.size() / kStepBytes;
  const __m256i step = _mm256_set_epi64x(kStepHigh, kStepLow, kStepHigh, kStepLow);
  for (std::size_t s = 1; s < steps; ++s) {
    at += kStepBytes;
    // Unrolled, so that the lanes stay in registers.
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kLanes; ++i) {
      const __m256i low = _mm256_clmulepi64_epi128(lanes[i], step, 0x00);
      const __m256i high = _mm256_clmulepi64_epi128(lanes[i], step, 0x11);
      lanes[i] = _mm256_xor_si256(_mm256_xor_si256(low, high), load_lane(at + 32 * i));
    }
  }
  // The sixteen 16-byte halves in the order of the data, each carried onto the next.
  const __m128i half = _mm_set_epi64x(kHalfHigh, kHalfLow);
  __m128i folded = _mm256_castsi256_si128(lanes[0]);
#pragma GCC unroll 16
  for (std::size_t j = 1; j < 2 * kLanes; ++j) {
    const __m256i lane = lanes[j / 2];
    const __m128i next = j % 2 != 0 ? _mm256_extracti128_si256(lane, 1) : _mm256_castsi256_si128(lane);
    folded = _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(folded, half, 0x00), _mm_clmulepi64_si128(folded, half, 0x11)), next);
  }
  alignas(16) std::uint8_t rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), folded);
  const std::uint32_t so_far = libdeflate_crc32(0xFFFFFFFF, rest, sizeof rest);
  const std::size_t done = steps * kStepBytes;
  return libdeflate_crc32(so_far, data.data() + done, data.size() - done);
}

bool has_wide_carryless_multiply() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
  return has;
}

#endif

/// The checksum of one piece, with the widest carry-less multiply the processor has.
std::uint32_t piece_crc32(ByteView data) {
#if defined(__x86_64__)
  if (data.size() >= 2 * kStepBytes && has_wide_carryless_multiply()) return crc32_wide(data);
#endif
  return libdeflate_crc32(0, data.data(), data.size());
}

}  // namespace

std::uint32_t crc32_of(ByteView data) {
  const std::size_t pieces = (data.size() + kPieceBytes - 1) / kPieceBytes;
  if (pieces <= 1) return piece_crc32(data);
  std::vector<std::uint32_t> checksums(pieces);
  parallel_for(pieces, [&](std::size_t i) {
    checksums[i] =
        piece_crc32(data.subspan(i * kPieceBytes).first(std::min(kPieceBytes, data.size() - i * kPieceBytes)));
  });
  uLong checksum = checksums[0];
  for (std::size_t i = 1; i < pieces; ++i) {
    const std::size_t length = std::min(kPieceBytes, data.size() - i * kPieceBytes);
    checksum = crc32_combine(checksum, checksums[i], static_cast<z_off_t>(length));
  }
  return static_cast<std::uint32_t>(checksum);
}

}  // namespace qm
