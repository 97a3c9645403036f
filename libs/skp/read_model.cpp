/*
 * Rejects input that is not a readable .skp file with cheap tests, then reads the object stream
 * and assembles the model from it. The ZIP test precedes the title test so that the newer form
 * gets its own error. The size limit comes after the header check, so a huge foreign file is
 * reported as no .skp file rather than as too large.
 */
#include <array>
#include <cstring>

#include "skp/model.h"
#include "skp/read_objects.h"

namespace qm {
namespace {

constexpr std::uint64_t kMaxSkpFileBytes = 1'073'741'824;
constexpr std::array<std::uint8_t, 4> kZipSignature{0x50, 0x4B, 0x03, 0x04};
/// The marker of the first string and its length of 14 characters.
constexpr std::array<std::uint8_t, 4> kFileStart{0xFF, 0xFE, 0xFF, 0x0E};

bool starts_with(ByteView bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

SkpResult<SkpModel> skp_read_model(ByteView bytes, bool with_images) {
  if (bytes.size() < 4) return fail(SkpError{SkpNotSkp{}});
  if (starts_with(bytes, kZipSignature)) return fail(SkpError{SkpTooNew{}});
  if (!starts_with(bytes, kFileStart)) return fail(SkpError{SkpNotSkp{}});
  SkpReader header(bytes);
  if (!skp_read_header(header)) return fail(header.error());
  if (bytes.size() > kMaxSkpFileBytes) return skp_limit(0, "file size", kMaxSkpFileBytes);
  SkpObjects objects = QM_TRY(read_skp_objects(bytes, with_images));
  // Derived before the next line moves the objects away.
  const SkpPlacementLimits limits = skp_placement_limits(objects);
  return assemble_skp_model(std::move(objects), limits);
}

}  // namespace qm
