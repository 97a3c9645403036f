#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>
// The message codes must follow the library's main header.
#include <jerror.h>

#include "base/check.h"
#include "base/scope_exit.h"
#include "image/codecs/codec.h"
#include "image/encode.h"

namespace qm {
namespace {

/// Each scan of a progressive file passes over the whole image, so a small file with thousands would take hours.
constexpr int kMaxScans = 200;

/// Turns libjpeg's way of failing, a call that must not return, into a `Result`.
class JpegErrors : public jpeg_error_mgr {
 public:
  JpegErrors() {
    jpeg_std_error(this);
    error_exit = leave;
    emit_message = note_warning;
  }

  /// Runs `calls` into the library. They may be left by a jump, so they must own nothing that has a destructor.
  template <class Calls>
  Result<void> guard(Calls calls) {
    if (setjmp(exit_) != 0) return fail(std::string(text_));
    calls();
    return {};
  }

 private:
  static JpegErrors& of(j_common_ptr codec) { return *static_cast<JpegErrors*>(codec->err); }

  [[noreturn]] static void leave(j_common_ptr codec) {
    codec->err->format_message(codec, of(codec).text_);
    std::longjmp(of(codec).exit_, 1);
  }

  /// The library would paint the missing part of a file grey, or leave it blurred. A file of one scan may lack its end
  /// marker, as long as no pixel is missing.
  static void note_warning(j_common_ptr codec, int /*level*/) {
    if (codec->err->msg_code == JWRN_JPEG_EOF) of(codec).ran_out_ = true;
    if (!of(codec).ran_out_) return;
    if (codec->err->msg_code == JWRN_HIT_MARKER || reinterpret_cast<j_decompress_ptr>(codec)->progressive_mode)
      leave(codec);
  }

  std::jmp_buf exit_;
  char text_[JMSG_LENGTH_MAX]{};
  bool ran_out_ = false;
};

void refuse_endless_scans(j_common_ptr codec) {
  if (reinterpret_cast<j_decompress_ptr>(codec)->input_scan_number > kMaxScans) ERREXIT(codec, JERR_BAD_PROG_SCRIPT);
}

/// Reads the file's header and then runs `calls` on the decoder, under the rule of `JpegErrors::guard`.
template <class Calls>
Result<void> with_decoder(ByteView file, Calls calls) {
  JpegErrors errors;
  jpeg_progress_mgr progress{.progress_monitor = refuse_endless_scans};
  jpeg_decompress_struct decoder{.err = &errors};
  const ScopeExit release([&] { jpeg_destroy_decompress(&decoder); });
  const auto outcome = errors.guard([&] {
    jpeg_create_decompress(&decoder);
    decoder.progress = &progress;
    jpeg_mem_src(&decoder, file.data(), file.size());
    jpeg_read_header(&decoder, TRUE);
    calls(decoder);
  });
  return map_error(outcome, [](const std::string& text) { return "JPEG: " + text; });
}

/// Print files store each ink inverted, as the share of light that it lets through.
void inks_to_rgba(RgbaImage& image) {
  for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
    std::uint8_t* pixel = &image.pixels[at];
    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>((pixel[c] * pixel[3] + 127) / 255);
    pixel[3] = 255;
  }
}

Result<ImageHeader> read_header(ByteView file) {
  ImageHeader header;
  QM_TRY(with_decoder(file, [&](jpeg_decompress_struct& jpeg) { header = {jpeg.image_width, jpeg.image_height}; }));
  return header;
}

Result<FilePixels> read_pixels(ByteView file, const ImageHeader& header) {
  RgbaImage image = bytes_for(header);
  QM_TRY(with_decoder(file, [&](jpeg_decompress_struct& jpeg) {
    if (jpeg.out_color_space != JCS_CMYK) jpeg.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&jpeg);
    while (jpeg.output_scanline < image.height) {
      JSAMPROW row = image.at(0, jpeg.output_scanline);
      jpeg_read_scanlines(&jpeg, &row, 1);
    }
    if (jpeg.out_color_space == JCS_CMYK) inks_to_rgba(image);
  }));
  return image;
}

void lay_on_white(const std::uint8_t* rgba, Bytes& rgb) {
  for (std::size_t at = 0; at < rgb.size(); at += 3, rgba += 4) {
    const int alpha = rgba[3];
    for (int c = 0; c < 3; ++c) rgb[at + c] = static_cast<std::uint8_t>((rgba[c] * alpha + (255 - alpha) * 255) / 255);
  }
}

/// Collects the encoder's output in a buffer that doubles when it is full.
struct JpegOutput : jpeg_destination_mgr {
  JpegOutput() {
    init_destination = [](j_compress_ptr encoder) { grow(encoder); };
    empty_output_buffer = grow;
    term_destination = [](j_compress_ptr encoder) {
      Bytes& bytes = static_cast<JpegOutput*>(encoder->dest)->bytes;
      bytes.resize(bytes.size() - encoder->dest->free_in_buffer);
    };
  }

  static boolean grow(j_compress_ptr encoder) {
    auto& output = *static_cast<JpegOutput*>(encoder->dest);
    const std::size_t used = output.bytes.size();
    output.free_in_buffer = std::max<std::size_t>(used, 4096);
    output.bytes.resize(used + output.free_in_buffer);
    output.next_output_byte = &output.bytes[used];
    return TRUE;
  }

  Bytes bytes;
};

}  // namespace

const ImageReader kJpegReader{read_header, read_pixels};

Result<Bytes, PixelsError> encode_image_jpeg(const RgbaImage& image, int quality) {
  QM_CHECK(image.pixels.size() == 4 * image.pixel_count());
  JpegErrors errors;
  JpegOutput output;
  Bytes row(std::size_t{3} * image.width);
  jpeg_compress_struct jpeg{.err = &errors};
  const ScopeExit release([&] { jpeg_destroy_compress(&jpeg); });
  const auto outcome = errors.guard([&] {
    jpeg_create_compress(&jpeg);
    jpeg.dest = &output;
    jpeg.image_width = image.width;
    jpeg.image_height = image.height;
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < image.height) {
      lay_on_white(image.at(0, jpeg.next_scanline), row);
      JSAMPROW samples = row.data();
      jpeg_write_scanlines(&jpeg, &samples, 1);
    }
    jpeg_finish_compress(&jpeg);
  });
  if (!outcome) return fail(PixelsError{.kind = PixelsError::Kind::Jpeg, .detail = outcome.error()});
  return std::move(output.bytes);
}

}  // namespace qm
