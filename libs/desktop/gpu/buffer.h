#pragma once

#include <cstddef>
#include <map>
#include <ranges>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "desktop/gpu/gl_object.h"

namespace qm::desktop {

/// The bytes of a list of plain records.
template <std::ranges::contiguous_range Records>
ByteView record_bytes(const Records& records) {
  return {reinterpret_cast<const std::uint8_t*>(std::ranges::data(records)),
          std::ranges::size(records) * sizeof(std::ranges::range_value_t<Records>)};
}

/// Memory on the GPU. It starts out empty.
class GpuBuffer {
 public:
  /// Makes room for at least `size` bytes, and keeps the contents. The name may change.
  void reserve(std::size_t size);
  /// Grows when it has to.
  void write(std::size_t offset, ByteView bytes);
  /// Puts `bytes` at the start of fresh storage under the same name, so that the GPU can go on reading what it held
  /// without being waited for. Growing only, as `write`.
  void renew(ByteView bytes);
  /// Fresh storage of `size` bytes under a new name, holding `parts` one after the other and zeros after them: written
  /// once, on all cores, where the driver lets the buffer be mapped. `size` is at least the parts' bytes.
  void fill(std::span<const ByteView> parts, std::size_t size);
  /// Sets the first `size` bytes to zero on the GPU, growing when it has to.
  void clear(std::size_t size) { clear_range(0, size); }
  /// Sets `size` bytes from `offset` on to zero on the GPU, growing when it has to.
  void clear_range(std::size_t offset, std::size_t size);
  /// Waits for all that the GPU has been asked to do to it.
  Bytes read(std::size_t offset, std::size_t size) const;

  /// A uniform block starts at a multiple of this.
  static constexpr std::size_t kUniformAlignment = 256;
  void bind_as_uniforms(unsigned binding, std::size_t offset, std::size_t size) const;
  /// For a shader's `buffer` block at `binding`.
  void bind_as_storage(unsigned binding) const;
  /// The name that the driver's messages give it.
  void label(std::string_view text) const { object_.label(text); }

  std::uint32_t name() const { return object_.name(); }

 private:
  GlObject object_;
  std::size_t capacity_ = 0;
};

/// A buffer that remembers what it holds, so that only what differs is sent to it.
class MirroredBuffer {
 public:
  /// Returns whether the contents changed.
  bool assign(ByteView bytes);
  /// Puts `bytes` over those it holds from `offset` on, which must be as many. Returns whether they changed.
  bool replace(std::size_t offset, ByteView bytes);

  const GpuBuffer& buffer() const { return buffer_; }

 private:
  GpuBuffer buffer_;
  Bytes held_;
};

/// A run of records in a buffer.
struct RecordRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

/// One buffer that lists of records of one size come and go in, so that a single call can draw from all of them.
class GpuArena {
 public:
  explicit GpuArena(std::size_t record_size) : record_size_(record_size) {}

  RecordRange add(ByteView records);
  void remove(RecordRange range);
  /// Spares the buffer from growing step by step while `count` more records are added.
  void expect(std::size_t count);

  const GpuBuffer& buffer() const { return buffer_; }

 private:
  std::size_t record_size_;
  GpuBuffer buffer_;
  std::uint32_t end_ = 0;
  std::map<std::uint32_t, std::uint32_t>
      gaps_;  ///< Counts by their first record. They touch neither each other nor the end.
};

}  // namespace qm::desktop
