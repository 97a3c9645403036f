/*
 * Keeps memory on the GPU in three layers. The lowest owns one GL buffer and its capacity, and
 * grows it by making a larger buffer and copying on the GPU. The second keeps a copy in main
 * memory and sends only what differs from it; the third hands out runs of equal-sized records and
 * reuses the runs given back. Growth may change the GL name, so a binding made earlier has to be
 * made again after a write.
 */
#include "desktop/gpu/buffer.h"

#include <algorithm>
#include <cstring>

#include <epoxy/gl.h>

#include "base/check.h"
#include "base/parallel.h"

namespace qm::desktop {
namespace {

/// The bytes that one task of a buffer's fill copies.
constexpr std::size_t kFillRun = std::size_t{4} << 20;

}  // namespace

void GpuBuffer::reserve(std::size_t size) {
  if (size <= capacity_) return;
  // Growing by at least half keeps repeated small writes from copying each time: from 1000 bytes,
  // a need of 1001 gives 1500, while a need of 4000 gives 4000.
  const std::size_t capacity = std::max(size, capacity_ + capacity_ / 2);
  GLuint grown = 0;
  glCreateBuffers(1, &grown);
  ++gpu_traffic().buffers_made;
  glNamedBufferData(grown, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
  if (capacity_ > 0) glCopyNamedBufferSubData(name(), grown, 0, 0, static_cast<GLsizeiptr>(capacity_));
  object_ = {GlKind::Buffer, grown};
  capacity_ = capacity;
}

void GpuBuffer::fill(std::span<const ByteView> parts, std::size_t size) {
  std::size_t bytes = 0;
  for (const ByteView part : parts) bytes += part.size();
  QM_CHECK(bytes <= size);
  // With the capacity at 0, `reserve` makes new storage of exactly `size` bytes and copies
  // nothing.
  object_ = {};
  capacity_ = 0;
  reserve(size);
  void* mapped = size == 0 ? nullptr
                           : glMapNamedBufferRange(name(), 0, static_cast<GLsizeiptr>(size),
                                                   GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
  if (mapped != nullptr) {
    auto* to = static_cast<std::uint8_t*>(mapped);
    // Each run of the buffer takes what the parts put there, or zeros past them.
    parallel_runs(size, kFillRun, [&](std::size_t begin, std::size_t end) {
      // `at` is where the current part starts in the buffer. With parts of 3 and 5 bytes, the run
      // from 2 to 6 takes one byte of the first part, then three from the start of the second.
      std::size_t at = 0;
      for (const ByteView part : parts) {
        const std::size_t from = std::max(begin, at), until = std::min(end, at + part.size());
        if (from < until) std::memcpy(to + from, part.data() + (from - at), until - from);
        at += part.size();
      }
      if (std::max(begin, bytes) < end) std::memset(to + std::max(begin, bytes), 0, end - std::max(begin, bytes));
    });
    // The storage can be lost while it is mapped, in which case it is written again below.
    if (glUnmapNamedBuffer(name()) == GL_TRUE) {
      gpu_traffic().uploaded_bytes += bytes;
      return;
    }
  }
  // Reached when mapping or unmapping failed, or when `size` is 0. The storage already has its
  // full size, so none of these writes grows it.
  std::size_t offset = 0;
  for (const ByteView part : parts) {
    write(offset, part);
    offset += part.size();
  }
  clear_range(bytes, size - bytes);
}

void GpuBuffer::write(std::size_t offset, ByteView bytes) {
  if (bytes.empty()) return;
  reserve(offset + bytes.size());
  glNamedBufferSubData(name(), static_cast<GLintptr>(offset), std::ssize(bytes), bytes.data());
  gpu_traffic().uploaded_bytes += bytes.size();
}

// Bytes past the new ones are undefined afterwards, even when the capacity stays the same.
void GpuBuffer::renew(ByteView bytes) {
  if (bytes.empty()) return;
  if (bytes.size() > capacity_) {
    // Nothing of the old contents is kept, so none is copied.
    const std::size_t capacity = std::max(bytes.size(), capacity_ + capacity_ / 2);
    object_ = {};
    capacity_ = 0;
    reserve(capacity);
  } else {
    // The driver lets the old storage go once the GPU is done with it.
    glNamedBufferData(name(), static_cast<GLsizeiptr>(capacity_), nullptr, GL_DYNAMIC_DRAW);
  }
  glNamedBufferSubData(name(), 0, std::ssize(bytes), bytes.data());
  gpu_traffic().uploaded_bytes += bytes.size();
}

void GpuBuffer::clear_range(std::size_t offset, std::size_t size) {
  if (size == 0) return;
  reserve(offset + size);
  glClearNamedBufferSubData(name(), GL_R8UI, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                            GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
}

Bytes GpuBuffer::read(std::size_t offset, std::size_t size) const {
  Bytes bytes(size);
  glGetNamedBufferSubData(name(), static_cast<GLintptr>(offset), std::ssize(bytes), bytes.data());
  return bytes;
}

void GpuBuffer::bind_as_uniforms(unsigned binding, std::size_t offset, std::size_t size) const {
  glBindBufferRange(GL_UNIFORM_BUFFER, binding, name(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size));
}

void GpuBuffer::bind_as_storage(unsigned binding) const { glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, name()); }

// Compares block by block and sends neighbouring blocks that differ in one write. If of 1000 bytes
// only the blocks at 256 and 512 differ, the inner loop stops at 768 and one write sends 512
// bytes. The outer step then passes over 768, which was just found equal.
bool MirroredBuffer::assign(ByteView bytes) {
  constexpr std::size_t kBlock = 256;
  const auto differs = [&](std::size_t at) {
    const std::size_t end = std::min(at + kBlock, bytes.size());
    // A block that reaches past the old contents counts as different, which also keeps the
    // comparison inside `held_`.
    return end > held_.size() || std::memcmp(&held_[at], &bytes[at], end - at) != 0;
  };
  // A shorter list is a change even when nothing is sent; the buffer then still has the old bytes
  // past its end.
  bool changed = bytes.size() != held_.size();
  buffer_.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    const std::size_t first = at;
    while (at < bytes.size() && differs(at)) at += kBlock;
    if (at == first) continue;
    buffer_.write(first, bytes.subspan(first, std::min(at, bytes.size()) - first));
    changed = true;
  }
  if (changed) held_.assign(bytes.begin(), bytes.end());
  return changed;
}

bool MirroredBuffer::replace(std::size_t offset, ByteView bytes) {
  // Subtracting from the held size, once `offset` is known to be within it, cannot overflow as a
  // sum could.
  QM_CHECK(offset <= held_.size() && bytes.size() <= held_.size() - offset);
  if (bytes.empty() || std::memcmp(&held_[offset], bytes.data(), bytes.size()) == 0) return false;
  std::memcpy(&held_[offset], bytes.data(), bytes.size());
  buffer_.write(offset, bytes);
  return true;
}

RecordRange GpuArena::add(ByteView records) {
  if (records.empty()) return {};
  QM_CHECK(end_ + records.size() / record_size_ <= INT32_MAX);
  RecordRange range{end_, static_cast<std::uint32_t>(records.size() / record_size_)};
  // Takes the lowest gap that is large enough, not the tightest.
  const auto gap = std::ranges::find_if(gaps_, [&](const auto& entry) { return entry.second >= range.count; });
  if (gap == gaps_.end()) {
    end_ += range.count;
  } else {
    range.first = gap->first;
    // Three records put into a gap of 5 at 10 leave a gap of 2 at 13. Inserting into a `std::map`
    // leaves `gap` valid for the erase.
    if (gap->second > range.count) gaps_[range.first + range.count] = gap->second - range.count;
    gaps_.erase(gap);
  }
  buffer_.write(range.first * record_size_, records);
  return range;
}

// Joins the run with the gaps on both sides, so that no two gaps touch. With a gap of 4 at 0 and
// the end at 12, removing 3 at 4 leaves a gap of 7 at 0; removing 5 at 7 then reaches the end,
// which drops to 0.
void GpuArena::remove(RecordRange range) {
  if (range.count == 0) return;
  if (const auto after = gaps_.extract(range.first + range.count)) range.count += after.mapped();
  if (auto before = gaps_.lower_bound(range.first); before != gaps_.begin()) {
    --before;
    if (before->first + before->second == range.first) {
      range = {before->first, before->second + range.count};
      gaps_.erase(before);
    }
  }
  if (range.first + range.count == end_) {
    end_ = range.first;
  } else {
    gaps_[range.first] = range.count;
  }
}

void GpuArena::expect(std::size_t count) {
  // With gaps, some of the records may fit without growth, so nothing is reserved.
  if (gaps_.empty()) buffer_.reserve((end_ + count) * record_size_);
}

}  // namespace qm::desktop
