/*
 * Turns the accessor records of a glTF document into typed views of its buffers. read_accessor
 * first validates the layout, then resolves the buffer view and proves that the last element ends
 * inside it. That proof is what lets GltfAccessor::value load numbers without a bounds check of
 * its own. The views point into the document's buffers, which must outlive them.
 */
#include "io/gltf/accessor.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/numeric.h"
#include "io/little_endian.h"

namespace qm {
namespace {

// Counts components, not elements. An accessor without a buffer view takes no bytes, so the size
// of the file does not bound its count; this does.
constexpr std::uint64_t kMaxAccessorValues = 64 << 20;
constexpr std::uint64_t kMaxStride = 252;

constexpr std::pair<std::string_view, std::size_t> kElementTypes[]{{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                                                   {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};

/// 0 for a type that glTF does not have.
std::size_t component_bytes(GltfComponent type) {
  // No default case, so that a compiler can warn of an enumerator left out. Other codes fall
  // through to 0, which read_layout refuses.
  switch (type) {
    case GltfComponent::Int8:
    case GltfComponent::Uint8: return 1;
    case GltfComponent::Int16:
    case GltfComponent::Uint16: return 2;
    case GltfComponent::Uint32:
    case GltfComponent::Float: return 4;
  }
  return 0;
}

template <class Int>
double load_small_integer(ByteView bytes, std::size_t offset, bool normalized) {
  const double value = load_little_endian<Int>(bytes, offset);
  // Signed types reach one step further below zero than above: an Int8 of -128 gives -128 / 127,
  // about -1.008, and is raised to -1. A Uint8 of 255 gives exactly 1.
  return normalized ? std::max(value / std::numeric_limits<Int>::max(), -1.0) : value;
}

/// All of an accessor but where its values are.
IoResult<GltfAccessor> read_layout(GltfValue record, std::uint64_t index) {
  const auto refuse = [&](std::string_view why) { return gltf_error(fmt::format("accessor {} {}", index, why)); };
  if (!record.exists()) return refuse("does not exist");
  const std::optional<std::uint64_t> count = record["count"].index();
  if (!count) return refuse("has no count");
  const auto element =
      std::ranges::find_if(kElementTypes, [&](const auto& row) { return record["type"].text() == row.first; });
  if (element == std::end(kElementTypes)) return refuse("has an unknown type");
  // The product saturates, so a huge count cannot wrap round to a small one and pass the limit.
  if (saturating_mul(*count, element->second) > kMaxAccessorValues) {
    return fail(IoError::limit(kGltfImport, "accessor size", kMaxAccessorValues));
  }
  const std::uint64_t code = record["componentType"].index().value_or(0);
  // The enum is an int underneath. Without the range test, a code of 2^32 + 5126 would be narrowed
  // to 5126 and pass for Float.
  const auto type = static_cast<GltfComponent>(std::in_range<int>(code) ? code : 0);
  if (component_bytes(type) == 0) return refuse(fmt::format("has an unknown component type {}", code));
  if (record["sparse"].exists()) return refuse("is sparse (not supported)");
  return GltfAccessor{*count, element->second, type, record["normalized"].is_true()};
}

}  // namespace

double GltfAccessor::value(std::size_t element, std::size_t component) const {
  // Covers an accessor without a buffer view, whose values are zeros. Otherwise `element` and
  // `component` must be below the accessor's counts; they are not checked here.
  if (bytes.empty()) return 0;
  const std::size_t offset = element * stride + component * component_bytes(type);
  switch (type) {
    case GltfComponent::Int8: return load_small_integer<std::int8_t>(bytes, offset, normalized);
    case GltfComponent::Uint8: return load_small_integer<std::uint8_t>(bytes, offset, normalized);
    case GltfComponent::Int16: return load_small_integer<std::int16_t>(bytes, offset, normalized);
    case GltfComponent::Uint16: return load_small_integer<std::uint16_t>(bytes, offset, normalized);
    // `normalized` has no effect on 32-bit integers and floats.
    case GltfComponent::Uint32: return load_little_endian<std::uint32_t>(bytes, offset);
    case GltfComponent::Float: return load_little_endian<float>(bytes, offset);
  }
  QM_UNREACHABLE();
}

IoResult<GltfValue> find_buffer_view(const GltfDocument& document, std::uint64_t index) {
  const GltfValue view = QM_TRY(document.root.array_field("bufferViews")).element(index);
  if (!view.exists()) return gltf_error(fmt::format("buffer view {} does not exist", index));
  return view;
}

IoResult<ByteView> buffer_view_bytes(const GltfDocument& document, std::uint64_t index) {
  const GltfValue view = QM_TRY(find_buffer_view(document, index));
  const std::optional<std::uint64_t> buffer = view["buffer"].index();
  if (!buffer) return gltf_error("buffer view without buffer");
  // A buffer that could not be had keeps its place in the list as an empty optional, so both the
  // index and the entry are tested.
  if (*buffer >= document.buffers.size() || !document.buffers[*buffer]) {
    return gltf_error(fmt::format("buffer {} is missing", *buffer));
  }
  const ByteView bytes = *document.buffers[*buffer];
  const std::uint64_t offset = view["byteOffset"].index().value_or(0);
  const std::optional<std::uint64_t> size = view["byteLength"].index();
  if (!size) return gltf_error("buffer view without length");
  // Saturating, so that an offset near 2^64 cannot wrap round and seem to lie inside.
  if (saturating_add(offset, *size) > bytes.size())
    return gltf_error(fmt::format("buffer view {} is outside its buffer", index));
  return bytes.subspan(offset, *size);
}

IoResult<GltfAccessor> read_accessor(const GltfDocument& document, std::uint64_t index) {
  const GltfValue record = QM_TRY(document.root.array_field("accessors")).element(index);
  GltfAccessor accessor = QM_TRY(read_layout(record, index));
  const std::optional<std::uint64_t> view = record["bufferView"].index();
  // `bytes` stays empty, which makes value() return 0 for each element.
  if (!view) return accessor;

  const ByteView bytes = QM_TRY(buffer_view_bytes(document, *view));
  const std::size_t element_bytes = component_bytes(accessor.type) * accessor.components;
  // Without a stride the elements are packed: a VEC3 of floats then has a stride of 12.
  accessor.stride = QM_TRY(find_buffer_view(document, *view))["byteStride"].index().value_or(element_bytes);
  if (accessor.stride < element_bytes || accessor.stride > kMaxStride) {
    return gltf_error(fmt::format("buffer view {} has an invalid stride", *view));
  }
  // Must come before the extent is worked out, where count - 1 would wrap for 0.
  if (accessor.count == 0) return accessor;
  const std::uint64_t offset = record["byteOffset"].index().value_or(0);
  // The last element needs only its own bytes, not a full stride. Three float VEC3 at offset 4
  // with stride 16 need 4 + 2 * 16 + 12 = 48 bytes. The limits on count and stride keep the
  // product far from overflow.
  if (saturating_add(offset, (accessor.count - 1) * accessor.stride + element_bytes) > bytes.size()) {
    return gltf_error(fmt::format("accessor {} reads past its buffer view", index));
  }
  accessor.bytes = bytes.subspan(offset);
  return accessor;
}

}  // namespace qm
