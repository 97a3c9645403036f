/*
 * Lets libtiff read and write memory as if it were a file. `open` gives the library a set of
 * callbacks with the object itself as their handle, and they share `source_`, `written_` and
 * `position_`. The library keeps that pointer, so the object must stay where it is while open.
 */
#include "image/codecs/tiff_file.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"

namespace qm {

void TiffFile::open(const char* mode, tmsize_t max_allocation) {
  const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                 TIFFOpenOptionsFree);
  if (!options) return;
  const auto ignore = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
  const auto close = [](thandle_t) { return 0; };
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), max_allocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), complain, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore, nullptr);
  // On failure `tiff_` stays null, which callers test through `get`.
  tiff_.reset(TIFFClientOpenExt("image", mode, this, read, write, seek, close, size, nullptr, nullptr, options.get()));
}

// Returning 1 tells the library that the message is dealt with, so its global handler is not
// called.
int TiffFile::complain(TIFF*, void* self, const char* /*module*/, const char* format, va_list values) {
  char text[200];
  std::vsnprintf(text, sizeof text, format, values);
  if (of(self).complaint_.empty()) of(self).complaint_ = lossy_utf8(text);
  return 1;
}

tmsize_t TiffFile::read(thandle_t self, void* into, tmsize_t wanted) {
  TiffFile& file = of(self);
  // A position past the end leaves an empty rest, and so a count of 0.
  const ByteView rest = file.source_.subspan(std::min<toff_t>(file.position_, file.source_.size()));
  const tmsize_t count = std::clamp<tmsize_t>(wanted, 0, std::ssize(rest));
  std::copy_n(rest.begin(), count, static_cast<std::uint8_t*>(into));
  file.position_ += count;
  return count;
}

tmsize_t TiffFile::write(thandle_t self, void* data, tmsize_t count) {
  TiffFile& file = of(self);
  // Writing over earlier bytes must not cut off the later ones: 8 bytes at position 4 of 100 leave
  // the size at 100.
  file.written_.resize(std::max<toff_t>(file.written_.size(), file.position_ + count));
  std::copy_n(static_cast<const std::uint8_t*>(data), count, file.written_.data() + file.position_);
  file.position_ += count;
  // `resize` may have moved the bytes, so the view that `read` and `size` use is renewed.
  file.source_ = file.written_;
  return count;
}

toff_t TiffFile::seek(thandle_t self, toff_t offset, int from) {
  return of(self).position_ = offset + (from == SEEK_CUR ? of(self).position_ : from == SEEK_END ? size(self) : 0);
}

toff_t TiffFile::size(thandle_t self) { return of(self).source_.size(); }

}  // namespace qm
