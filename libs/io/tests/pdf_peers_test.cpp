/*
 * Builds one page with an image, a frame and accented text, saves it to a temporary folder and
 * lets qpdf and the Poppler tools check it. The title, page size, image and text must come back as
 * they went in.
 */
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/tests/fixtures/temp_folder.h"
#include "image/encode.h"
#include "io/pdf/pdf_writer.h"
#include "io/tests/peer_programs.h"

// Other programs read the PDF files we write.
namespace qm {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

TEST(PdfPeers, QpdfAndPopplerReadOurSheet) {
  // Four bytes for each of the 8 by 4 pixels. The listing below shows three colour channels, as
  // the JPEG has no alpha.
  RgbaImage pixels{.width = 8, .height = 4, .pixels = Bytes(8 * 4 * 4, 200)};
  PdfDocument document = pdf_document_new("l’école – “plan” — 5 €");
  const auto image = pdf_add_image(document, 8, 4, encode_image_jpeg(pixels, 90).value());
  ASSERT_TRUE(image);
  PdfPage page = pdf_page_new(420, 297);
  pdf_image(page, *image, 10, 10, 80, 40);
  pdf_stroke_style(page, {1, 0, 0}, {}, 0.5);
  pdf_rect(page, PdfPaint::Stroke, 10, 10, 80, 40);
  pdf_text(page, true, PdfAlign::Left, "Échelle 1:100 … 12,5 m²", 20, 100, 12);
  pdf_add_page(document, std::move(page));

  TempFolder folder;
  folder.write("sheet.pdf", pdf_finish(document));
  EXPECT_THAT(run_in(folder, "qpdf --check sheet.pdf"), HasSubstr("No syntax or stream encoding errors"));
  const std::string info = run_in(folder, "pdfinfo sheet.pdf");
  EXPECT_THAT(info, HasSubstr("l’école – “plan” — 5 €"));
  // A page of 420 by 297 mm, at 72 points to 25.4 mm.
  EXPECT_THAT(info, ContainsRegex("Page size: +1190.55 x 841.89 pts \\(A3\\)"));
  EXPECT_THAT(run_in(folder, "pdfimages -list sheet.pdf"), ContainsRegex("image +8 +4 +rgb +3 +8 +jpeg"));
  EXPECT_THAT(run_in(folder, "pdftotext sheet.pdf -"), HasSubstr("Échelle 1:100 … 12,5 m²"));
}

}  // namespace
}  // namespace qm
