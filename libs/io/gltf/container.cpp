/*
 * Splits a GLB file into its JSON and binary chunks and joins them into one again. Reading walks a
 * shrinking view: starts_chunk confirms that a whole chunk header is there, and only then may
 * take_chunk read the size and move the view on. Writing works out the total size first, because
 * the header states it ahead of the chunks.
 */
#include "io/gltf/container.h"

#include <algorithm>

#include <fmt/format.h>

#include "io/little_endian.h"

namespace qm {
namespace {

constexpr std::uint32_t kMagic = 0x46546C67;
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinaryChunk = 0x004E4942;
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;

// `index` counts 32-bit words, and the caller must know that the word is there.
std::uint32_t word_at(ByteView bytes, std::size_t index) { return load_little_endian<std::uint32_t>(bytes, 4 * index); }

bool starts_chunk(ByteView bytes, std::uint32_t type) {
  return bytes.size() >= kChunkHeaderBytes && word_at(bytes, 1) == type;
}

/// Takes the chunk that `bytes` start with off them; none when it is cut short.
std::optional<ByteView> take_chunk(ByteView& bytes) {
  const std::size_t size = word_at(bytes, 0);
  const ByteView rest = bytes.subspan(kChunkHeaderBytes);
  if (size > rest.size()) return std::nullopt;
  bytes = rest.subspan(size);
  return rest.first(size);
}

// Header and body, the body rounded up to a multiple of 4: 5 bytes take 8 + 8 = 16. An empty body
// gets no chunk at all, as in append_chunk, and the two must agree for the stated file size to
// hold.
std::size_t chunk_bytes(ByteView body) { return body.empty() ? 0 : kChunkHeaderBytes + (body.size() + 3) / 4 * 4; }

void append_chunk(Bytes& file, std::uint32_t type, ByteView body, std::uint8_t padding) {
  if (body.empty()) return;
  const std::size_t end = file.size() + chunk_bytes(body);
  // The stated length includes the padding.
  append_little_endian(file, static_cast<std::uint32_t>(chunk_bytes(body) - kChunkHeaderBytes));
  append_little_endian(file, type);
  file.insert(file.end(), body.begin(), body.end());
  file.resize(end, padding);
}

}  // namespace

bool is_glb(ByteView file) { return file.size() >= 4 && word_at(file, 0) == kMagic; }

IoResult<GlbChunks> split_glb(ByteView file) {
  // Tested before the header's full length, so that a short file of another version is refused for
  // its version.
  if (file.size() >= 8 && word_at(file, 1) != kVersion) {
    return gltf_error(fmt::format("GLB version {} is not supported (2 is)", word_at(file, 1)));
  }
  if (file.size() < kHeaderBytes) return gltf_error("truncated header");
  // Bytes after the stated length are ignored. A stated length beyond the end is not refused here;
  // a chunk that is cut short is refused below.
  file = file.first(std::min<std::size_t>(file.size(), word_at(file, 2)));
  if (file.size() < kHeaderBytes + 4) return gltf_error("missing JSON chunk");

  ByteView rest = file.subspan(kHeaderBytes);
  if (!starts_chunk(rest, kJsonChunk)) return gltf_error("the first chunk is not JSON");
  if (word_at(rest, 0) > kMaxGltfJsonBytes) return fail(IoError::limit(kGltfImport, "JSON chunk", kMaxGltfJsonBytes));
  const std::optional<ByteView> json = take_chunk(rest);
  if (!json) return gltf_error("truncated JSON chunk");
  // A second chunk of another type, or none, means that there is no binary chunk; it is not an
  // error.
  if (!starts_chunk(rest, kBinaryChunk)) return GlbChunks{text_of(*json), std::nullopt};
  const std::optional<ByteView> binary = take_chunk(rest);
  if (!binary) return gltf_error("truncated BIN chunk");
  return GlbChunks{text_of(*json), binary};
}

IoResult<Bytes> join_glb(std::string_view json, ByteView binary) {
  const std::size_t size = kHeaderBytes + chunk_bytes(bytes_of(json)) + chunk_bytes(binary);
  // The header holds the size in 32 bits, so this must precede the cast below.
  if (size > UINT32_MAX) return fail(IoError::limit(kGltfExport, "file size", UINT32_MAX));
  Bytes file;
  file.reserve(size);
  for (const std::uint32_t word : {kMagic, kVersion, static_cast<std::uint32_t>(size)})
    append_little_endian(file, word);
  // Spaces are whitespace to a JSON parser, so the padded text still parses; zero bytes would not.
  append_chunk(file, kJsonChunk, bytes_of(json), ' ');
  append_chunk(file, kBinaryChunk, binary, 0);
  return file;
}

}  // namespace qm
