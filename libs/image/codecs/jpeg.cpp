#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

/// The encoder's state, which libjpeg points into, so it stays in one place.
struct JpegRowEncoder::State {
  JpegErrors errors;
  JpegOutput output;
  Bytes row;
  jpeg_compress_struct jpeg{.err = &errors};
  bool created = false;
  bool failed = false;

  ~State() {
    if (created) jpeg_destroy_compress(&jpeg);
  }

  Result<void, PixelsError> run(auto calls) {
    if (failed) return fail(PixelsError{.kind = PixelsError::Kind::Jpeg, .detail = "the encoder has failed"});
    const auto outcome = errors.guard(calls);
    if (outcome) return {};
    failed = true;
    return fail(PixelsError{.kind = PixelsError::Kind::Jpeg, .detail = outcome.error()});
  }
};

JpegRowEncoder::JpegRowEncoder() : state_(std::make_unique<State>()) {}
JpegRowEncoder::JpegRowEncoder(JpegRowEncoder&&) noexcept = default;
JpegRowEncoder& JpegRowEncoder::operator=(JpegRowEncoder&&) noexcept = default;
JpegRowEncoder::~JpegRowEncoder() = default;

Result<JpegRowEncoder, PixelsError> JpegRowEncoder::start(std::uint32_t width, std::uint32_t height, int quality) {
  JpegRowEncoder encoder;
  State& state = *encoder.state_;
  state.row.resize(std::size_t{3} * width);
  QM_TRY(state.run([&] {
    jpeg_create_compress(&state.jpeg);
    state.created = true;
    state.jpeg.dest = &state.output;
    state.jpeg.image_width = width;
    state.jpeg.image_height = height;
    state.jpeg.input_components = 3;
    state.jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&state.jpeg);
    jpeg_set_quality(&state.jpeg, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&state.jpeg, TRUE);
  }));
  return encoder;
}

Result<void, PixelsError> JpegRowEncoder::add_rows(const RgbaImage& rows) {
  State& state = *state_;
  QM_CHECK(rows.pixels.size() == 4 * rows.pixel_count() && rows.width == state.jpeg.image_width);
  QM_CHECK(rows.height <= state.jpeg.image_height - state.jpeg.next_scanline);
  return state.run([&] {
    for (std::uint32_t y = 0; y < rows.height; ++y) {
      lay_on_white(rows.at(0, y), state.row);
      JSAMPROW samples = state.row.data();
      jpeg_write_scanlines(&state.jpeg, &samples, 1);
    }
  });
}

Result<Bytes, PixelsError> JpegRowEncoder::finish() && {
  State& state = *state_;
  QM_CHECK(state.jpeg.next_scanline == state.jpeg.image_height);
  QM_TRY(state.run([&] { jpeg_finish_compress(&state.jpeg); }));
  return std::move(state.output.bytes);
}

Result<Bytes, PixelsError> encode_image_jpeg(const RgbaImage& image, int quality) {
  QM_CHECK(image.pixels.size() == 4 * image.pixel_count());
  auto encoder = QM_TRY(JpegRowEncoder::start(image.width, image.height, quality));
  QM_TRY(encoder.add_rows(image));
  return std::move(encoder).finish();
}

}  // namespace qm
