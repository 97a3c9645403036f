/*
 * Frames payloads as chunks for writing, and for reading cuts a level into views, the last one
 * shortened to the bytes that are there. The views copy nothing, so the bytes must outlive them.
 */
#include "io/3ds/chunks.h"

#include <algorithm>

#include "base/text.h"

namespace qm {

IoResult<Bytes> chunk_bytes(std::uint16_t id, ByteView payload) {
  constexpr std::uint64_t kMaxLength = 0xFFFFFFFF;
  // Subtracts from the limit, since adding the header to the size could overflow.
  if (payload.size() > kMaxLength - kChunkHeaderBytes)
    return fail(IoError::limit("3DS export", "chunk size", kMaxLength));
  Bytes chunk;
  chunk.reserve(payload.size() + kChunkHeaderBytes);
  append_little_endian(chunk, id);
  append_little_endian(chunk, static_cast<std::uint32_t>(payload.size() + kChunkHeaderBytes));
  chunk.insert(chunk.end(), payload.begin(), payload.end());
  return chunk;
}

void append_chunk_text(Bytes& out, std::string_view text) {
  for (const char c : text) {
    if (c != '\0') out.push_back(static_cast<std::uint8_t>(c));
  }
  out.push_back(0);
}

std::string chunk_text(ByteView bytes) {
  const std::string_view text = text_of(bytes);
  if (is_valid_utf8(text)) return std::string(text);
  std::string latin;
  for (const char c : text) append_char(latin, static_cast<unsigned char>(c));
  return latin;
}

std::optional<ChunkView> ChunkWalk::next() {
  if (level_.size() < kChunkHeaderBytes) return std::nullopt;
  const auto id = load_little_endian<std::uint16_t>(level_, 0);
  const auto length = load_little_endian<std::uint32_t>(level_, 2);
  // A length below the header's own size would leave the walk inside this header, and 0 would
  // repeat it forever, so the level is emptied.
  if (length < kChunkHeaderBytes) {
    level_ = {};
    return std::nullopt;
  }
  const std::size_t end = std::min<std::size_t>(length, level_.size());
  const ChunkView chunk{id, level_.subspan(kChunkHeaderBytes, end - kChunkHeaderBytes)};
  level_ = level_.subspan(end);
  return chunk;
}

std::string PayloadReader::text(std::size_t limit) {
  const ByteView rest = this->rest();
  const std::size_t end = std::ranges::find(rest, 0) - rest.begin();
  // Skips the whole text even where `limit` shortens the result; with no zero byte it stops at the
  // end.
  offset_ += std::min(end + 1, rest.size());
  return chunk_text(rest.first(std::min(end, limit)));
}

}  // namespace qm
