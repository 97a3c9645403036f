#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

// A small writer of one-file PDF 1.4 documents: vector drawing, text in Helvetica and Helvetica-Bold, JPEG images.
// Positions and lengths are millimetres from the page's lower-left corner, y up; colours are fractions 0 to 1; font
// sizes are points. Nothing here fails: at its limits the writer drops what does not fit.
namespace qm {

inline constexpr std::size_t kMaxPdfPages = 100;
inline constexpr std::size_t kMaxPdfImages = 100;
inline constexpr std::size_t kMaxPdfTitleChars = 200;
inline constexpr std::size_t kMaxPdfTextChars = 2000;
/// A page's content stops growing at this many bytes.
inline constexpr std::size_t kMaxPdfContentBytes = 64 * 1024 * 1024;

struct PdfImage {
  Bytes jpeg;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PdfImage&) const = default;
};

struct PdfPage {
  std::string content;
  /// Image indices in the order of their first use on this page.
  std::vector<std::uint64_t> used_images;
  double width_mm = 0;
  double height_mm = 0;
  /// Set when a drawing operation was dropped because the content had reached its limit.
  bool content_dropped = false;
  bool operator==(const PdfPage&) const = default;
};

struct PdfDocument {
  std::vector<PdfPage> pages;
  std::vector<PdfImage> images;
  std::string title;
  bool operator==(const PdfDocument&) const = default;
};

struct PdfColor {
  double r = 0;
  double g = 0;
  double b = 0;
  bool operator==(const PdfColor&) const = default;
};

struct PdfPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PdfPoint&) const = default;
};

enum class PdfAlign { Left, Center, Right };
enum class PdfPaint { None, Fill, Stroke, FillAndStroke };

PdfDocument pdf_document_new(std::string_view title);
/// The new image's index, or none when the document is full or a size is zero.
std::optional<std::uint64_t> pdf_add_image(PdfDocument& document, std::uint32_t width, std::uint32_t height,
                                           Bytes jpeg);
void pdf_add_page(PdfDocument& document, PdfPage page);
/// The bytes of the whole file.
std::string pdf_finish(const PdfDocument& document);

PdfPage pdf_page_new(double width_mm, double height_mm);

void pdf_fill_color(PdfPage& page, PdfColor color);
void pdf_stroke_style(PdfPage& page, PdfColor color, std::span<const double> dash_mm, double line_width_mm);
/// Constructs a path of at least two points without painting it.
void pdf_path(PdfPage& page, std::span<const PdfPoint> points, bool closed);
void pdf_line(PdfPage& page, PdfPoint from, PdfPoint to);
void pdf_rect(PdfPage& page, PdfPaint paint, double x, double y, double width, double height);
void pdf_polygon(PdfPage& page, std::span<const PdfPoint> points, PdfPaint paint);
/// A text whose anchor (left end, middle or right end by `align`) lies at (x, y) on the baseline.
void pdf_text(PdfPage& page, bool bold, PdfAlign align, std::string_view text, double x, double y, double size_points);
/// Draws image `index` of the page's document into the rectangle.
void pdf_image(PdfPage& page, std::uint64_t index, double x, double y, double width, double height);
/// Saves the graphics state and clips to the rectangle, until `pdf_restore`.
void pdf_clip_rect(PdfPage& page, double x, double y, double width, double height);
void pdf_restore(PdfPage& page);

}  // namespace qm
