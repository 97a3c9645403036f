/*
 * Decodes the records that carry images and colours: materials, layers, embedded images and
 * thumbnails. The readers consume fields in stored order from the shared `SkpObjectReader`, and a
 * failed `QM_TRY` ends them with the error. Materials, layers and images come with a slot already
 * reserved in `state.objects`, filled only after the whole body is read. `with_images` decides
 * whether image bytes are kept, not whether they are consumed.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "skp/record_readers.h"

namespace qm {
namespace {

/// A "CDib" of this type code has four more bytes after its image.
constexpr std::uint32_t kDibTypeWithTrailer = 1;
constexpr std::uint32_t kSceneImageHint = 4;

ImageKind kind_of_type_code(std::uint32_t code) {
  switch (code) {
    case 1: return ImageKind::Jpeg;
    case 2: return ImageKind::Bmp;
    case 4: return ImageKind::Png;
    case 7: return ImageKind::Tga;
    default: return ImageKind::Unknown;
  }
}

// Copies the bytes, since a `ByteView` does not own them. What `sniff_image` finds in them beats
// `fallback`, which stays when it finds nothing.
SkpImage sniffed(ByteView bytes, std::uint32_t hint, std::uint32_t type_code, ImageKind fallback) {
  SkpImage image{
      .bytes = std::make_shared<Bytes>(bytes.begin(), bytes.end()), .kind = fallback, .type_code = type_code};
  if (const std::optional<SniffedImage> found = sniff_image(bytes, hint)) {
    image.kind = found->kind;
    image.has_size = found->has_size;
    image.width = found->width;
    image.height = found->height;
  }
  return image;
}

SkpStep<std::optional<SkpImage>> read_image_payload(SkpObjectReader& state, std::uint32_t type_code,
                                                    std::uint64_t type_at, bool in_dib) {
  const std::int32_t size = QM_TRY(state.reader.i32());
  // Tested before the cast, which would turn -1 into 2^64 - 1 and report it as too large instead
  // of damaged.
  if (size < 0) return state.reader.damaged(type_at, fmt::format("negative image size {}", size));
  if (static_cast<std::uint64_t>(size) > kMaxSkpImageBytes)
    return state.reader.over_limit(type_at, "image size", kMaxSkpImageBytes);
  // Taken even when images are not wanted, so that the next field is read from the right place.
  const ByteView bytes = QM_TRY(state.reader.take(static_cast<std::uint64_t>(size)));
  if (in_dib && type_code == kDibTypeWithTrailer) QM_TRY(state.reader.skip(4));
  if (!state.with_images) return std::optional<SkpImage>{};
  return std::optional(sniffed(bytes, type_code, type_code, kind_of_type_code(type_code)));
}

SkpStep<SkpMaterial> read_material_body(SkpObjectReader& state) {
  SkpMaterial body;
  body.name = QM_TRY(read_skp_string(state.reader));
  const bool textured = QM_TRY(state.reader.u8()) != 0;
  QM_TRY(state.reader.skip(1));
  std::uint32_t color = 0;
  if (!textured) {
    color = QM_TRY(state.reader.u32());
    body.texture = SkpTextureNone{};
  } else {
    // From texture version 5 the image is an object of its own, reached by a reference; below that
    // its bytes lie inline in the material.
    if (state.versions.texture >= 5) {
      if (state.versions.entity >= 5) QM_TRY(state.reader.skip(1));
      QM_TRY(state.reader.skip(1));
      const SkpSlot image = QM_TRY(read_ref(state, SkpClass::Dib));
      body.texture = image ? SkpTextureRef{SkpTextureImage{*image}} : SkpTextureRef{SkpTextureNoImage{}};
    } else {
      const std::uint64_t type_at = state.reader.pos();
      const std::uint32_t type_code = QM_TRY(state.reader.u32());
      std::optional<SkpImage> image = QM_TRY(read_image_payload(state, type_code, type_at, false));
      if (image) {
        // An inline image comes with no reserved slot, so it is appended: with 3 images in the
        // list, the new one gets index 3.
        state.objects.images.push_back(std::move(image));
        body.texture = SkpTextureImage{static_cast<std::uint32_t>(state.objects.images.size() - 1)};
      } else {
        body.texture = SkpTextureNoImage{};
      }
    }
    body.texture_width = QM_TRY(state.reader.f64());
    body.texture_height = QM_TRY(state.reader.f64());
    body.texture_file = QM_TRY(read_skp_string(state.reader));
    color = QM_TRY(state.reader.u32());
    QM_TRY(state.reader.skip(5));
  }
  QM_TRY(read_skp_string(state.reader));
  QM_TRY(state.reader.skip(8));
  const double opacity = QM_TRY(state.reader.f64());
  const bool uses_opacity = QM_TRY(state.reader.u8()) != 0;
  // A NaN or infinite opacity counts as opaque. The test must come before `std::clamp`, which
  // would let a NaN through.
  body.opacity = !std::isfinite(opacity) || !uses_opacity ? 1.0 : std::clamp(opacity, 0.0, 1.0);
  // The lowest byte is the first component: 0x00C08040 gives 0x40, 0x80, 0xC0. The top byte is
  // dropped and the fourth component comes from the opacity, where 0.5 gives round(127.5) = 128.
  body.color = {static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
                static_cast<std::uint8_t>(color >> 16),
                static_cast<std::uint8_t>(std::clamp(std::round(body.opacity * 255), 0.0, 255.0))};
  return body;
}

}  // namespace

SkpStep<> read_material(SkpObjectReader& state, std::uint32_t slot) {
  QM_TRY(read_entity_base(state));
  state.objects.materials[slot] = QM_TRY(read_material_body(state));
  return {};
}

SkpStep<> read_layer(SkpObjectReader& state, std::uint32_t slot) {
  SkpLayer layer;
  QM_TRY(read_entity_base(state));
  layer.name = QM_TRY(read_skp_string(state.reader));
  layer.visible = QM_TRY(state.reader.u8()) == 0;
  QM_TRY(read_entity_base(state));
  // A layer embeds a material body without a tag; only its colour is kept, and `materials` gets no
  // entry for it.
  layer.color = QM_TRY(read_material_body(state)).color;
  QM_TRY(state.reader.skip(4));
  state.objects.layers[slot] = std::move(layer);
  return {};
}

SkpStep<> read_dib(SkpObjectReader& state, std::uint32_t slot) {
  const std::uint64_t type_at = state.reader.pos();
  const std::uint32_t type_code = QM_TRY(state.reader.u32());
  std::optional<SkpImage> image = QM_TRY(read_image_payload(state, type_code, type_at, true));
  // Without images the slot stays in the list but holds nothing, so the indices of other images do
  // not shift.
  state.objects.images[slot] = std::move(image);
  return {};
}

SkpStep<std::optional<SkpImage>> read_scene_image(SkpObjectReader& state) {
  const std::uint64_t at = state.reader.pos();
  const std::int32_t size = QM_TRY(state.reader.i32());
  if (size < 0) return state.reader.damaged(at, fmt::format("negative scene thumbnail size {}", size));
  if (static_cast<std::uint64_t>(size) > kMaxSkpImageBytes)
    return state.reader.over_limit(at, "image size", kMaxSkpImageBytes);
  const ByteView bytes = QM_TRY(state.reader.take(static_cast<std::uint64_t>(size)));
  if (!state.with_images) return std::optional<SkpImage>{};
  return std::optional(sniffed(bytes, kSceneImageHint, 0, ImageKind::Unknown));
}

SkpStep<> read_thumbnail(SkpObjectReader& state) {
  QM_TRY(read_entity_base(state));
  QM_TRY(read_ref(state, SkpClass::Camera));
  QM_TRY(state.reader.skip(8));
  QM_TRY(read_ref(state, SkpClass::Dib));
  return {};
}

}  // namespace qm
