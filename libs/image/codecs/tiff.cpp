/*
 * Decodes TIFF files into bytes or floats and writes 8-bit RGBA ones, leaving the format itself to
 * libtiff. Float files are read row by row and lose their alpha. The others go through the
 * library's RGBA conversion, with the alpha tag adjusted before it and the colours divided after
 * it where needed. Reading the header and reading the pixels each open the file anew.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tiffio.h>

#include "image/codecs/codec.h"
#include "image/codecs/tiff_file.h"

namespace qm {
namespace {

/// Room for the directories and strip tables, whatever the size of the image.
constexpr tmsize_t kBaseAllocation = 64 << 20;

// The type given to `field` must be the one that libtiff keeps for the tag, since the library
// writes the value through a bare pointer.
Result<ImageHeader> read_header(ByteView file) {
  const TiffFile tiff(file, kBaseAllocation);
  if (!tiff.get()) return tiff.failure();
  return ImageHeader{tiff.field<std::uint32_t>(TIFFTAG_IMAGEWIDTH), tiff.field<std::uint32_t>(TIFFTAG_IMAGELENGTH),
                     tiff.field<std::uint16_t>(TIFFTAG_SAMPLEFORMAT) == SAMPLEFORMAT_IEEEFP};
}

Result<FilePixels> read_floats(const TiffFile& tiff, const ImageHeader& header) {
  const std::size_t channels = tiff.field<std::uint16_t>(TIFFTAG_SAMPLESPERPIXEL);
  // `TIFFReadScanline` fills a whole line, so the buffer is compared with the library's own line
  // size before any row is read. More than four channels, or several channels in separate planes,
  // fail the comparison.
  std::vector<float> row(std::min<std::size_t>(channels, 4) * header.width);
  if (tiff.field<std::uint16_t>(TIFFTAG_BITSPERSAMPLE) != 32 ||
      TIFFScanlineSize64(tiff.get()) != row.size() * sizeof(float)) {
    return fail("TIFF: this layout of floating-point samples is not supported");
  }
  FloatImage image = floats_for(header);
  auto out = image.pixels.begin();
  for (std::uint32_t y = 0; y < header.height; ++y) {
    if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0) return tiff.failure();
    for (std::size_t x = 0; x < header.width; ++x) {
      // With one or two channels the first is repeated as grey, and a fourth channel is dropped.
      for (std::size_t c = 0; c < 3; ++c) *out++ = row[x * channels + (channels < 3 ? 0 : c)];
    }
  }
  return DecodedFloats{std::move(image), true};
}

/// The library multiplies straight colours by their alpha, unless it is told that they already are. Tells it so, and
/// returns whether they truly are.
bool keep_colours_as_stored(const TiffFile& tiff) {
  std::uint16_t count = 0;
  const std::uint16_t* kinds = nullptr;
  if (!TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0) return false;
  if (kinds[0] != EXTRASAMPLE_UNASSALPHA) return kinds[0] == EXTRASAMPLE_ASSOCALPHA;
  // The list belongs to the library, so a copy is changed and handed back. This affects the open
  // handle and not the file, and must come before the pixels are read.
  std::vector<std::uint16_t> claimed(kinds, kinds + count);
  claimed[0] = EXTRASAMPLE_ASSOCALPHA;
  TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, count, claimed.data());
  return false;
}

void divide_by_alpha(RgbaImage& image) {
  for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
    std::uint8_t* pixel = &image.pixels[at];
    // An alpha of 0 counts as 1, to avoid dividing by it. Adding half the alpha rounds to nearest:
    // 64 at alpha 128 gives 16384 / 128 = 128. A colour brighter than its alpha is held at 255.
    const int alpha = std::max<int>(pixel[3], 1);
    for (int c = 0; c < 3; ++c)
      pixel[c] = static_cast<std::uint8_t>(std::min((pixel[c] * 255 + alpha / 2) / alpha, 255));
  }
}

Result<FilePixels> read_pixels(ByteView file, const ImageHeader& header) {
  constexpr tmsize_t kWidestPixel = 16;
  // The allowance grows with the picture, since a single strip may hold all of it. `decode` has
  // checked the size by now, which keeps the product in range.
  const TiffFile tiff(file, kBaseAllocation + kWidestPixel * header.width * header.height);
  if (!tiff.get()) return tiff.failure();
  if (header.deep) return read_floats(tiff, header);

  const bool premultiplied = keep_colours_as_stored(tiff);
  RgbaImage image = bytes_for(header);
  constexpr int kStopOnError = 1;
  // The library packs red into the lowest byte of each 32-bit pixel, which lies in memory as R, G,
  // B, A on a little-endian machine.
  if (!TIFFReadRGBAImageOriented(tiff.get(), header.width, header.height,
                                 reinterpret_cast<std::uint32_t*>(image.pixels.data()), ORIENTATION_TOPLEFT,
                                 kStopOnError)) {
    return tiff.failure();
  }
  if (premultiplied) divide_by_alpha(image);
  return image;
}

}  // namespace

const ImageReader kTiffReader{read_header, read_pixels};

Result<Bytes> encode_image_tiff(const RgbaImage& image) {
  TiffFile tiff;
  if (!tiff.get()) return tiff.failure();
  const std::pair<std::uint32_t, std::uint32_t> fields[]{
      {TIFFTAG_IMAGEWIDTH, image.width},      {TIFFTAG_IMAGELENGTH, image.height},
      {TIFFTAG_ROWSPERSTRIP, image.height},   {TIFFTAG_BITSPERSAMPLE, 8},
      {TIFFTAG_SAMPLESPERPIXEL, 4},           {TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG},
      {TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB}, {TIFFTAG_COMPRESSION, COMPRESSION_LZW},
  };
  for (const auto& [tag, value] : fields) TIFFSetField(tiff.get(), tag, value);
  const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, 1, &alpha);

  Bytes strip = image.pixels;  // The library may scribble on what it is given.
  // Strip 0 is the whole picture, because the rows per strip equal the height.
  if (TIFFWriteEncodedStrip(tiff.get(), 0, strip.data(), std::ssize(strip)) < 0) return tiff.failure();
  // The library writes the directory as it closes the file, so the bytes are complete only after
  // `finish`.
  return tiff.finish();
}

}  // namespace qm
