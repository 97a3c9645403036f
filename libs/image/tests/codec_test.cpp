/*
 * Tests the image codecs by decoding sample files that show one known picture, and by encoding
 * generated images and decoding them again. The sample table drives the tests of content,
 * shortened files and limits, while varied_image supplies pixels for round trips. Samples are read
 * by a relative path, so the tests need a working directory that contains fuzz/image.
 */
#include <cmath>
#include <cstdint>
#include <string>

#include <gmock/gmock.h>

#include "base/file.h"
#include "image/decode.h"
#include "image/encode.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using enum ImageFormat;

/// The fuzzer's seeds, made by ImageMagick (the EXR by OpenEXR), all show one 20 by 18 picture: red and green above
/// blue and brown. Where the format has alpha, the brown is translucent.
struct Sample {
  const char* name;
  ImageFormat format;
  int brown_alpha = 255;

  Bytes bytes() const { return read_file_limited(std::string("fuzz/image/") + name, 1 << 20).value(); }
};

constexpr Sample kSamples[]{
    {"alpha.png", Png, 102},
    {"alpha-interlaced-16.png", Png, 102},
    {"palette.png", Png},
    {"baseline.jpg", Jpeg},
    {"progressive.jpg", Jpeg},
    {"cmyk.jpg", Jpeg},
    {"plain.bmp", Bmp},
    {"plain.tga", Tga},
    {"alpha-runs.tga", Tga, 102},
    {"alpha.tif", Tiff, 102},
    {"tiled-16.tif", Tiff},
    {"float.tif", Tiff},
    {"runs.hdr", Hdr},
    {"half-tiled.exr", Exr},
};

Bytes pixel_at(const RgbaImage& image, std::size_t x, std::size_t y) { return {image.at(x, y), image.at(x, y) + 4}; }

// Colours may be off by 3, which leaves room for lossy formats, but alpha must match exactly.
auto IsAbout(int r, int g, int b, int a) {
  const auto near = [](int value) { return testing::Truly([value](int byte) { return std::abs(byte - value) <= 3; }); };
  return ElementsAre(near(r), near(g), near(b), a);
}

/// Bands of noise, ramps and repeats, which between them bring out every filter and kind of run.
RgbaImage varied_image(std::uint32_t width, std::uint32_t height) {
  // The bands are four rows high and repeat every 16 rows. Adding `i % 4` sets the channels apart:
  // in row 12 each pixel is 188, 189, 190, 191, since 12 * 37 = 444 wraps to 188 in a byte.
  RgbaImage image = blank_image(width, height).value();
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::size_t x = i / 4 % width;
    const std::size_t y = i / 4 / width;
    const std::size_t bands[]{i * i * 2654435761 >> 13, x * x / 16 + y * y, x * 37, y * 37};
    image.pixels[i] = static_cast<std::uint8_t>(bands[y / 4 % 4] + i % 4);
  }
  return image;
}

TEST(ImageDecoding, ReadsEveryFormatByItsContent) {
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.name);
    EXPECT_EQ(probe_image(sample.bytes()), (ImageInfo{sample.format, 20, 18}));
    EXPECT_EQ(image_format_of_path(sample.name), sample.format);
    const auto image = decode_image(sample.bytes());
    ASSERT_TRUE(image) << image.error();
    EXPECT_THAT(pixel_at(*image, 0, 0), IsAbout(255, 0, 0, 255));
    EXPECT_THAT(pixel_at(*image, 19, 0), IsAbout(0, 255, 0, 255));
    EXPECT_THAT(pixel_at(*image, 0, 17), IsAbout(0, 0, 255, 255));
    EXPECT_THAT(pixel_at(*image, 19, 17), IsAbout(200, 100, 50, sample.brown_alpha));

    const DecodedFloats floats = decode_float_image(sample.bytes(), 4, 2).value();
    // The format alone does not decide this: float.tif is linear and the other TIFF samples are
    // not. The name is compared with a std::string because two char pointers would compare as
    // addresses.
    EXPECT_EQ(floats.linear, sample.format == ImageFormat::Hdr || sample.format == ImageFormat::Exr ||
                                 sample.name == std::string("float.tif"));
    EXPECT_EQ(floats.image.pixels.size(), 4 * 2 * 3);
  }
}

TEST(ImageDecoding, ExrMayStoreBrightnessAndChroma) {
  const RgbaImage image = decode_image(Sample{"luminance-chroma.exr", Exr}.bytes()).value();
  EXPECT_THAT(pixel_at(image, 0, 0), ElementsAre(testing::Gt(220), testing::Lt(30), testing::Lt(30), 255));
  EXPECT_THAT(pixel_at(image, 0, 17), ElementsAre(testing::Lt(30), testing::Lt(30), testing::Gt(220), 255));
}

TEST(ImageDecoding, AFileCutShortIsAnErrorOrStillWhole) {
  for (const Sample& sample : kSamples) {
    const Bytes file = sample.bytes();
    const RgbaImage whole = decode_image(file).value();
    for (std::size_t size = 0; size < file.size(); size += 7) {
      const auto image = decode_image(ByteView(file).first(size));
      // A shortened file may decode only to exactly the whole picture; a partly filled image fails
      // the test.
      ASSERT_TRUE(!image || *image == whole) << sample.name << " cut at " << size;
    }
  }
  EXPECT_EQ(decode_image({}), fail(std::string("empty")));
  EXPECT_FALSE(probe_image(bytes_of("This is a text and no image at all.")));
}

TEST(ImageDecoding, LimitsAreCheckedOnTheHeaderAlone) {
  for (const Sample& sample : kSamples) {
    // The side limit is inclusive: the picture is 20 wide, so 20 passes and 19 does not. Its 20 *
    // 18 pixels take 1440 bytes as RGBA, and the last limit is one byte less.
    EXPECT_TRUE(decode_image(sample.bytes(), {.max_side = 20})) << sample.name;
    EXPECT_FALSE(decode_image(sample.bytes(), {.max_side = 19})) << sample.name;
    EXPECT_FALSE(decode_image(sample.bytes(), {.max_bytes = 20 * 18 * 4 - 1})) << sample.name;
  }
  // The text ends with the header, so the size must come from there. At three floats a pixel this
  // image would take 3 GiB, above the 1 GiB named in the message.
  const ByteView huge = bytes_of("#?RADIANCE\n\n-Y 16384 +X 16384\n");
  EXPECT_EQ(probe_image(huge), (ImageInfo{Hdr, 16384, 16384}));
  EXPECT_THAT(decode_float_image(huge).error(), HasSubstr("needs more than 1073741824 bytes"));
}

TEST(ImageEncoding, LosslessFormatsKeepEveryByte) {
  for (const RgbaImage& image : {varied_image(1, 1), varied_image(67, 70)}) {
    for (const ImageFormat format : {Png, Bmp, Tga, Tiff}) {
      EXPECT_TRUE(decode_image(encode_image(image, format).value()) == image) << static_cast<int>(format);
    }
  }
  EXPECT_FALSE(encode_image(varied_image(1, 1), Hdr));
}

TEST(ImageEncoding, JpegLaysTheImageOnWhite) {
  const auto through_jpeg = [](Bytes pixel) {
    return decode_image(encode_image_jpeg({1, 1, std::move(pixel)}, 255).value()).value().pixels;
  };
  EXPECT_THAT(through_jpeg({9, 99, 199, 0}), ElementsAre(255, 255, 255, 255));
  // Black at alpha 128 lets 127 / 255 of the white through, which gives 127.
  EXPECT_THAT(through_jpeg({0, 0, 0, 128}), ElementsAre(127, 127, 127, 255));
  EXPECT_THAT(through_jpeg({200, 100, 50, 255}), IsAbout(200, 100, 50, 255));

  const RgbaImage image = varied_image(200, 100);
  EXPECT_EQ(encode_image_jpeg(image, 0), encode_image_jpeg(image, 1));
  EXPECT_TRUE(decode_image(encode_image_jpeg(image, 100).value()));
  EXPECT_THAT(encode_image_jpeg({}, 90).error().message(), HasSubstr("JPEG encoding failed: "));
}

TEST(ImageEncoding, AJpegWrittenInStripsIsTheJpegOfTheWhole) {
  const RgbaImage image = varied_image(37, 61);
  auto encoder = JpegRowEncoder::start(image.width, image.height, 88).value();
  // The strips are 1, 3, 7, 15 and 31 rows, then the last 4 of the 61. After the first, none
  // begins at a multiple of 8, the height of a JPEG block, so blocks span more than one call.
  for (std::uint32_t first = 0, rows = 1; first < image.height; first += rows, rows = rows * 2 + 1) {
    const std::uint32_t taken = std::min(rows, image.height - first);
    const auto begin = image.pixels.begin() + 4 * image.width * first;
    RgbaImage strip{image.width, taken, Bytes(begin, begin + 4 * image.width * taken)};
    ASSERT_TRUE(encoder.add_rows(strip));
  }
  EXPECT_EQ(std::move(encoder).finish(), encode_image_jpeg(image, 88));
}

TEST(ImageEncoding, LightSurvivesHdrAndExr) {
  // Radiance's run-length scanlines need a width of at least 8, so these two widths fall on either
  // side of that.
  for (const std::uint32_t width : {3, 300}) {
    const RgbaImage bytes = varied_image(width, 16);
    // Index `i + i / 3` passes over every fourth byte, the alpha: floats 0 to 5 come from bytes 0,
    // 1, 2, 4, 5 and 6.
    FloatImage light{width, 16};
    // Multiples of 512 below 2^17 are exact in both formats, and too large for 16-bit floats.
    for (std::size_t i = 0; i < 3 * light.pixel_count(); ++i) light.pixels.push_back(512.0F * bytes.pixels[i + i / 3]);
    EXPECT_TRUE(decode_float_image(encode_image_hdr(light).value()).value().image == light);
    EXPECT_TRUE(decode_float_image(encode_image_exr(light).value()).value().image == light);
  }
  // NaN and negative light must come back as 0, with the valid channel beside them unharmed.
  const Bytes undefined = encode_image_hdr({1, 1, {NAN, -1, 2}}).value();
  EXPECT_THAT(decode_float_image(undefined).value().image.pixels, ElementsAre(0, 0, 2));
}

}  // namespace
}  // namespace qm
