#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include <tiffio.h>

#include "base/bytes.h"
#include "base/result.h"

namespace qm {

/// A TIFF file in memory, which keeps the library's first complaint for the caller.
class TiffFile {
 public:
  /// Opens `file` for reading. No single buffer may exceed `max_allocation`, whatever the file says of its tiles.
  TiffFile(ByteView file, tmsize_t max_allocation) : source_(file) { open("rm", max_allocation); }

  /// Opens an empty file for writing.
  TiffFile() { open("w", 0); }

  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  TIFF* get() const { return tiff_.get(); }

  template <class T>
  T field(std::uint32_t tag) const {
    T value{};
    TIFFGetFieldDefaulted(get(), tag, &value);
    return value;
  }

  auto failure() const { return fail("TIFF: " + (complaint_.empty() ? "the file is damaged" : complaint_)); }

  Bytes finish() {
    tiff_.reset();
    return std::move(written_);
  }

 private:
  static TiffFile& of(void* self) { return *static_cast<TiffFile*>(self); }
  void open(const char* mode, tmsize_t max_allocation);
  static int complain(TIFF*, void* self, const char* module, const char* format, va_list values);
  static tmsize_t read(thandle_t self, void* into, tmsize_t wanted);
  static tmsize_t write(thandle_t self, void* data, tmsize_t count);
  static toff_t seek(thandle_t self, toff_t offset, int from);
  static toff_t size(thandle_t self);

  ByteView source_;
  Bytes written_;
  toff_t position_ = 0;
  std::string complaint_;
  std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff_{nullptr, TIFFClose};
};

}  // namespace qm
