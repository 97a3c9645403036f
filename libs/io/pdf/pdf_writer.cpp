/*
 * Builds a PDF in memory. The drawing functions append operators to a page's content string, and
 * the document collects images and finished pages until one last pass numbers and writes them all.
 * Colours and line styles are graphics state: they hold for later drawing on the same page, so
 * they are set before the shapes they apply to. An image is added to the document before it is
 * drawn, because drawing needs its index. Adding a page hands it over by value, so it is drawn
 * first.
 */
#include "io/pdf/pdf_writer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "io/pdf/helvetica_metrics.h"
#include "io/pdf/pdf_syntax.h"

namespace qm {
namespace {

// Converts millimetres to points as text: 210 becomes "595.276".
std::string mm(double value) { return pdf_number(value * kPdfPointsPerMm); }

// The size is tested before the line is added, so the last accepted line may carry the content
// past the limit. Content never shrinks here, so after one dropped line all later ones are dropped
// too.
void append_line(PdfPage& page, std::string_view line) {
  if (page.content.size() >= kMaxPdfContentBytes) {
    page.content_dropped = true;
    return;
  }
  page.content.append(line);
  page.content.push_back('\n');
}

// Moves to the first point and draws lines to the others. An open path from (0, 0) to (10, 0)
// gives "0 0 m 28.346 0 l"; closing it adds " h".
std::string path_text(std::span<const PdfPoint> points, bool closed) {
  std::string text;
  for (std::size_t i = 0; i < points.size(); ++i)
    fmt::format_to(std::back_inserter(text), "{}{} {} {}", i == 0 ? "" : " ", mm(points[i].x), mm(points[i].y),
                   i == 0 ? 'm' : 'l');
  if (closed) text += " h";
  return text;
}

std::string_view paint_operator(PdfPaint paint) {
  switch (paint) {
    case PdfPaint::Fill: return "f";
    case PdfPaint::Stroke: return "S";
    case PdfPaint::FillAndStroke: return "B";
    case PdfPaint::None: break;
  }
  return "";
}

}  // namespace

PdfDocument pdf_document_new(std::string_view title) {
  return PdfDocument{.title = std::string(first_chars(title, kMaxPdfTitleChars))};
}

// The index is the image's place in the vector. Nothing here removes or reorders images, and
// nothing may, since pages keep the index and pdf_finish derives object numbers from it.
std::optional<std::uint64_t> pdf_add_image(PdfDocument& document, std::uint32_t width, std::uint32_t height,
                                           Bytes jpeg) {
  if (document.images.size() >= kMaxPdfImages || width == 0 || height == 0) return std::nullopt;
  document.images.push_back({std::move(jpeg), width, height});
  return document.images.size() - 1;
}

void pdf_add_page(PdfDocument& document, PdfPage page) {
  if (document.pages.size() < kMaxPdfPages) document.pages.push_back(std::move(page));
}

PdfPage pdf_page_new(double width_mm, double height_mm) {
  return PdfPage{.width_mm = width_mm, .height_mm = height_mm};
}

void pdf_fill_color(PdfPage& page, PdfColor color) {
  append_line(page, fmt::format("{} {} {} rg", pdf_number(color.r), pdf_number(color.g), pdf_number(color.b)));
}

// An empty dash list gives "[] 0 d", a solid line, and so also ends an earlier dash pattern.
void pdf_stroke_style(PdfPage& page, PdfColor color, std::span<const double> dash_mm, double line_width_mm) {
  std::vector<std::string> dashes;
  for (const double dash : dash_mm) dashes.push_back(mm(dash));
  append_line(page, fmt::format("{} {} {} RG {} w [{}] 0 d", pdf_number(color.r), pdf_number(color.g),
                                pdf_number(color.b), mm(line_width_mm), join(dashes, " ")));
}

void pdf_path(PdfPage& page, std::span<const PdfPoint> points, bool closed) {
  append_line(page, path_text(points, closed));
}

// Strokes the open path itself, since pdf_polygon closes its path and turns away fewer than three
// points.
void pdf_line(PdfPage& page, PdfPoint from, PdfPoint to) {
  const PdfPoint points[] = {from, to};
  pdf_path(page, points, false);
  append_line(page, "S");
}

void pdf_rect(PdfPage& page, PdfPaint paint, double x, double y, double width, double height) {
  const PdfPoint corners[] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
  pdf_polygon(page, corners, paint);
}

// Returns before the path is written when there is nothing to paint, because a path in the content
// needs an operator that ends it.
void pdf_polygon(PdfPage& page, std::span<const PdfPoint> points, PdfPaint paint) {
  if (points.size() < 3 || paint == PdfPaint::None) return;
  pdf_path(page, points, true);
  append_line(page, paint_operator(paint));
}

void pdf_text(PdfPage& page, bool bold, PdfAlign align, std::string_view text, double x, double y, double size_points) {
  // Keeps the font size between 1 and 200 points; NaN or infinity becomes 10.
  const double size = std::isfinite(size_points) ? std::clamp(size_points, 1.0, 200.0) : 10.0;
  const double width = text_width_mm(text, bold, size).mm;
  // With x at 100 and a text 30 mm wide, the left end is at 100, 85 or 70 for left, center and
  // right.
  const double left = align == PdfAlign::Left ? x : align == PdfAlign::Center ? x - width / 2 : x - width;
  append_line(page, fmt::format("BT /{} {} Tf {} {} Td ({}) Tj ET", bold ? "F2" : "F1", pdf_number(size), mm(left),
                                mm(y), pdf_content_text(text, kMaxPdfTextChars)));
}

// The index must come from the document that the page is added to, as it is not checked here. It
// is listed once per page however often the image is drawn, which gives one resource entry for it.
void pdf_image(PdfPage& page, std::uint64_t index, double x, double y, double width, double height) {
  if (std::ranges::find(page.used_images, index) == page.used_images.end()) page.used_images.push_back(index);
  // An image fills the unit square, so the matrix scales it to the rectangle and moves it to (x,
  // y). The q and Q pair keeps that matrix from later drawing.
  append_line(page, fmt::format("q {} 0 0 {} {} {} cm /Im{} Do Q", mm(width), mm(height), mm(x), mm(y), index));
}

// "W n" sets the clip and ends the path without painting it. The opening "q" needs one pdf_restore
// to match.
void pdf_clip_rect(PdfPage& page, double x, double y, double width, double height) {
  append_line(page, fmt::format("q {} {} {} {} re W n", mm(x), mm(y), mm(width), mm(height)));
}

void pdf_restore(PdfPage& page) { append_line(page, "Q"); }

// Object numbers follow from the order of the writes: 1 catalog, 2 page tree, 3 and 4 fonts, 5
// information, then the images from 6, then a page and its content in turn. References are written
// as numbers worked out beforehand, so moving or adding a write means changing them as well.
std::string pdf_finish(const PdfDocument& document) {
  const std::size_t image_count = document.images.size();
  // The four bytes above 127 in the comment line mark the file as binary for programs that
  // transfer it.
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::uint64_t> offsets;

  pdf_write_object(out, offsets, "<< /Type /Catalog /Pages 2 0 R >>");
  std::vector<std::string> kids;
  // With two images the pages are objects 8, 10 and so on, and their contents 9, 11 and so on.
  for (std::size_t i = 0; i < document.pages.size(); ++i)
    kids.push_back(fmt::format("{} 0 R", 6 + image_count + 2 * i));
  pdf_write_object(out, offsets, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", join(kids, " "), kids.size()));
  pdf_write_object(out, offsets, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  pdf_write_object(out, offsets,
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
  pdf_write_object(out, offsets,
                   fmt::format("<< /Title ({}) /Producer (Quillmere) >>", pdf_title_text(document.title)));

  for (const PdfImage& image : document.images) {
    // The JPEG goes in unaltered and is declared as 8-bit RGB of the given size, so the caller has
    // to supply one that matches.
    std::string body = fmt::format(
        "<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Filter /DCTDecode /Length {} >>\nstream\n",
        image.width, image.height, image.jpeg.size());
    body.append(image.jpeg.begin(), image.jpeg.end());
    body.append("\nendstream");
    pdf_write_object(out, offsets, body);
  }

  for (const PdfPage& page : document.pages) {
    std::vector<std::string> xobjects;
    for (const std::uint64_t k : page.used_images) xobjects.push_back(fmt::format("/Im{} {} 0 R", k, 6 + k));
    // The size is read before this object is recorded: the page becomes size + 1 and its content
    // size + 2.
    pdf_write_object(out, offsets,
                     fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Resources << /Font << /F1 3 0 "
                                 "R /F2 4 0 R >> /XObject << {} >> >> /Contents {} 0 R >>",
                                 mm(page.width_mm), mm(page.height_mm), join(xobjects, " "), offsets.size() + 2));
    std::string body = fmt::format("<< /Length {} >>\nstream\n", page.content.size());
    body.append(page.content);
    body.append("\nendstream");
    pdf_write_object(out, offsets, body);
  }

  const std::size_t xref_offset = out.size();
  // Entry 0 heads the list of free objects, hence one entry more than there are offsets.
  fmt::format_to(std::back_inserter(out), "xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
  // A cross-reference entry is exactly 20 bytes long, which the padding and the space before the
  // line break make up.
  for (const std::uint64_t offset : offsets) fmt::format_to(std::back_inserter(out), "{:010} 00000 n \n", offset);
  fmt::format_to(std::back_inserter(out), "trailer\n<< /Size {} /Root 1 0 R /Info 5 0 R >>\nstartxref\n{}\n%%EOF\n",
                 offsets.size() + 1, xref_offset);
  return out;
}

}  // namespace qm
