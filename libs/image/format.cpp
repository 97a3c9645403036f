/*
 * Names a format from the first bytes of a file or from the extension of a path. The two answers
 * are independent, and both come from tables searched in order. TGA is the exception: its header
 * is examined once no signature fits.
 */
#include "image/format.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "base/path_text.h"
#include "base/text.h"

namespace qm {
namespace {

using namespace std::string_view_literals;

struct Mark {
  std::string_view text;
  ImageFormat format;
};

// The `sv` suffix keeps the zero bytes. As a plain literal, the second TIFF mark would end after
// `MM` and match far more files.
constexpr Mark kSignatures[]{
    {"\x89PNG\r\n\x1a\n", ImageFormat::Png},
    {"\xff\xd8\xff", ImageFormat::Jpeg},
    {"BM", ImageFormat::Bmp},
    {"II*\0"sv, ImageFormat::Tiff},
    {"MM\0*"sv, ImageFormat::Tiff},
    {"#?RADIANCE", ImageFormat::Hdr},
    {"#?RGBE", ImageFormat::Hdr},
    {"v/1\x01", ImageFormat::Exr},
};

constexpr Mark kExtensions[]{
    {".png", ImageFormat::Png},   {".jpg", ImageFormat::Jpeg}, {".jpeg", ImageFormat::Jpeg},
    {".bmp", ImageFormat::Bmp},   {".tga", ImageFormat::Tga},  {".tif", ImageFormat::Tiff},
    {".tiff", ImageFormat::Tiff}, {".hdr", ImageFormat::Hdr},  {".exr", ImageFormat::Exr},
};

bool is_one_of(int value, std::initializer_list<int> allowed) { return std::ranges::count(allowed, value) > 0; }

/// TGA has no signature, so a file passes for one when the fields of its header agree with each other.
bool has_tga_header(ByteView file) {
  constexpr std::size_t kHeaderSize = 18;
  // Byte 16 is read below, so a shorter file must be refused first.
  if (file.size() < kHeaderSize) return false;
  const int has_palette = file[1];
  const int image_type = file[2];
  const int pixel_bits = file[16];
  return has_palette <= 1 && is_one_of(pixel_bits, {8, 15, 16, 24, 32}) &&
         (has_palette ? is_one_of(image_type, {1, 9}) : is_one_of(image_type, {2, 3, 10, 11}));
}

}  // namespace

std::optional<ImageFormat> detect_image_format(ByteView file) {
  for (const Mark& signature : kSignatures) {
    if (text_of(file).starts_with(signature.text)) return signature.format;
  }
  // No signature has 0 or 1 as its second byte, so a file that carries one could not pass this
  // test.
  if (has_tga_header(file)) return ImageFormat::Tga;
  return std::nullopt;
}

std::optional<ImageFormat> image_format_of_path(std::string_view path) {
  // The dot is part of the match: `photo.JPG` is a JPEG, and `photojpg` has no format.
  for (const Mark& extension : kExtensions) {
    if (ends_with_ignoring_ascii_case(path, extension.text)) return extension.format;
  }
  return std::nullopt;
}

}  // namespace qm
