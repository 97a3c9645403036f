/*
 * Checks the PDF writer from its smallest parts up to whole files: number and object syntax,
 * Helvetica widths, text escapes, page drawing and the finished document. Pages collect drawing
 * operators as text in page.content, and pdf_finish numbers the objects and writes the offsets
 * that the cross-reference table needs. Places and sizes go in as millimetres and come out as
 * points, 72 to 25.4 mm, while font sizes are points from the start. Much is compared byte for
 * byte, so a change of spacing or object order shows up here.
 */
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "io/pdf/helvetica_metrics.h"
#include "io/pdf/pdf_syntax.h"
#include "io/pdf/pdf_writer.h"

namespace qm {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

// 0.0625 is exact in binary, so it is a true tie and goes to the even 0.062. The double nearest to
// 2.0005 lies slightly above it, so that one is no tie and rounds up. A value that rounds to zero
// loses its minus sign, and infinity and NaN are written as 0, since PDF has no spelling for them.
TEST(PdfNumber, RoundsToThreeDecimalsTiesToEvenAndDropsZeros) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, std::string_view> cases[] = {
      {12.5, "12.5"}, {3, "3"},     {-0.0004, "0"},      {1234.56789, "1234.568"},
      {0.1, "0.1"},   {100, "100"}, {0.0625, "0.062"},   {2.0005, "2.001"},
      {-0.0, "0"},    {inf, "0"},   {std::nan(""), "0"}, {-7.25, "-7.25"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(pdf_number(value), text) << value;
}

TEST(PdfSyntax, ObjectsAreNumberedInWritingOrderAtTheirOffsets) {
  std::string out = "%PDF";
  std::vector<std::uint64_t> offsets;
  pdf_write_object(out, offsets, "<< >>");
  pdf_write_object(out, offsets, "(two)");
  EXPECT_EQ(out, "%PDF1 0 obj\n<< >>\nendobj\n2 0 obj\n(two)\nendobj\n");
  // The first object starts after the four bytes of %PDF and is 21 bytes long, so the second
  // starts at 25.
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{4, 25}));
}

// Hello adds up to 0.722 + 0.556 + 0.222 + 0.222 + 0.556 = 2.278 em, and at 10 points that is
// 22.78 × 25.4 / 72 = 8.036 mm. Bold is the regular width times 1.06.
TEST(HelveticaMetrics, WidthsFollowTheFontAndBoldIsWider) {
  const TextWidth hello = text_width_mm("Hello", false, 10);
  EXPECT_DOUBLE_EQ(hello.em, 2.278);
  EXPECT_NEAR(hello.mm, 8.036277777777777, 1e-12);
  EXPECT_NEAR(text_width_mm("Hello", true, 10).mm, 1.06 * hello.mm, 1e-12);
  EXPECT_EQ(text_width_mm("", false, 10), TextWidth{});
  EXPECT_DOUBLE_EQ(text_width_mm("é", false, 10).em, 0.556);
  // The tab is measured as the question mark that pdf_content_text writes for it.
  EXPECT_DOUBLE_EQ(text_width_mm("ß€\t", false, 10).em, 3 * 0.556);
  // Arrows are measured as the > that stands in for them in the written text.
  EXPECT_DOUBLE_EQ(text_width_mm("→▸", false, 10).em, 2 * 0.584);
}

TEST(HelveticaMetrics, AsciiWidthsMatchTheMetricCompatibleUrwFont) {
  std::ifstream afm("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm");
  // Fails rather than skips when the font is not installed.
  ASSERT_TRUE(afm) << "fonts-urw-base35 is missing";
  std::map<std::string, int> widths;
  for (std::string line; std::getline(afm, line);) {
    const auto wx = line.find("WX "), name = line.find("; N ");
    // Passes over header and kerning lines. A glyph line such as "C 65 ; WX 667 ; N A ;" gives
    // widths["A"] = 667.
    if (!line.starts_with("C ") || wx == std::string::npos || name == std::string::npos) continue;
    std::istringstream glyph(line.substr(name + 4));
    std::string glyph_name;
    glyph >> glyph_name;
    // stoi stops at the space after the digits, so the rest of the line does no harm.
    widths[glyph_name] = std::stoi(line.substr(wx + 3));
  }
  // WinAnsiEncoding's glyph names for the codes 32 to 126.
  const std::string_view names[] = {"space",       "exclam",
                                    "quotedbl",    "numbersign",
                                    "dollar",      "percent",
                                    "ampersand",   "quotesingle",
                                    "parenleft",   "parenright",
                                    "asterisk",    "plus",
                                    "comma",       "hyphen",
                                    "period",      "slash",
                                    "zero",        "one",
                                    "two",         "three",
                                    "four",        "five",
                                    "six",         "seven",
                                    "eight",       "nine",
                                    "colon",       "semicolon",
                                    "less",        "equal",
                                    "greater",     "question",
                                    "at",          "A",
                                    "B",           "C",
                                    "D",           "E",
                                    "F",           "G",
                                    "H",           "I",
                                    "J",           "K",
                                    "L",           "M",
                                    "N",           "O",
                                    "P",           "Q",
                                    "R",           "S",
                                    "T",           "U",
                                    "V",           "W",
                                    "X",           "Y",
                                    "Z",           "bracketleft",
                                    "backslash",   "bracketright",
                                    "asciicircum", "underscore",
                                    "grave",       "a",
                                    "b",           "c",
                                    "d",           "e",
                                    "f",           "g",
                                    "h",           "i",
                                    "j",           "k",
                                    "l",           "m",
                                    "n",           "o",
                                    "p",           "q",
                                    "r",           "s",
                                    "t",           "u",
                                    "v",           "w",
                                    "x",           "y",
                                    "z",           "braceleft",
                                    "bar",         "braceright",
                                    "asciitilde"};
  // One name for each code from 32 to 126; a missing or doubled entry would shift the names after
  // it.
  static_assert(std::size(names) == 95);
  for (char32_t c = 32; c <= 126; ++c) {
    const std::string name(names[c - 32]);
    // Checked first, because operator[] would add a missing name with the width 0.
    ASSERT_TRUE(widths.contains(name)) << name;
    EXPECT_EQ(helvetica_advance(c), widths[name]) << name;
  }
}

// The two encodings give different codes to the same sign: the euro is octal 200 in page text but
// 240 in a title. That is also the code of the no-break space in WinAnsi, so in a title the space
// has to become a plain one or it would show as a euro. Brackets and backslashes are escaped in
// page text but dropped from titles.
TEST(PdfText, EscapesInWinAnsiAndTitlesInPdfDocEncoding) {
  const std::pair<std::string_view, std::string_view> content[] = {
      {"(a\\b)", "\\(a\\\\b\\)"},       {"€ 5", "\\200 5"}, {"\t", "?"},      {"é", "\\351"},
      {"“–”…", "\\223\\226\\224\\205"}, {"→😀", ">?"},       {"m²", "m\\262"},
  };
  for (const auto& [text, escaped] : content) EXPECT_EQ(pdf_content_text(text, 2000), escaped) << text;
  EXPECT_EQ(pdf_content_text("abcdef", 3), "abc");

  const std::pair<std::string_view, std::string_view> titles[] = {
      {"l’école", "l\\220\\351cole"},
      {"(a\\b)", "ab"},
      {"“—” €", "\\215\\204\\216 \\240"},
      {"a\u00A0b", "a b"},
      {"•…–„‚‘Œœ", "\\200\\203\\205\\214\\221\\217\\226\\234"},
  };
  for (const auto& [title, escaped] : titles) EXPECT_EQ(pdf_title_text(title), escaped) << title;
}

// The rectangle painted with None and the polygon of only two points leave nothing in the content.
// 10 mm is 28.346 points and the 0.35 mm pen is 0.992. Y is not turned over: it grows upwards from
// the bottom edge, as in PDF itself. The clip opens a saved state with q that pdf_restore closes
// with Q.
TEST(PdfPage, DrawingOperationsWriteOneLineEach) {
  PdfPage page = pdf_page_new(297, 210);
  pdf_fill_color(page, {1, 0.5, 0});
  const double dashes[] = {2, 1};
  pdf_stroke_style(page, {0, 0, 0}, {}, 0.35);
  pdf_stroke_style(page, {0, 0, 0}, dashes, 0.35);
  pdf_rect(page, PdfPaint::None, 0, 0, 1, 1);
  const PdfPoint two[] = {{0, 0}, {1, 1}};
  pdf_polygon(page, two, PdfPaint::Fill);
  pdf_rect(page, PdfPaint::FillAndStroke, 10, 0, 10, 10);
  pdf_line(page, {0, 0}, {10, 0});
  pdf_clip_rect(page, 0, 0, 10, 10);
  pdf_restore(page);
  EXPECT_EQ(page.content,
            "1 0.5 0 rg\n"
            "0 0 0 RG 0.992 w [] 0 d\n"
            "0 0 0 RG 0.992 w [5.669 2.835] 0 d\n"
            "28.346 0 m 56.693 0 l 56.693 28.346 l 28.346 28.346 l h\nB\n"
            "0 0 m 28.346 0 l\nS\n"
            "q 0 0 28.346 28.346 re W n\nQ\n");
}

TEST(PdfPage, TextIsAlignedByItsWidthAndItsSizeHeldInRange) {
  PdfPage page = pdf_page_new(297, 210);
  pdf_text(page, false, PdfAlign::Left, "(a\\b)", 10, 10, 12);
  EXPECT_EQ(page.content, "BT /F1 12 Tf 28.346 28.346 Td (\\(a\\\\b\\)) Tj ET\n");

  // Measured with the bold widths, since the text below is bold; the regular ones would put the
  // centred and right-aligned starts in the wrong place.
  const double width = text_width_mm("Hello", true, 10).mm;
  const std::tuple<PdfAlign, double> alignments[] = {
      {PdfAlign::Left, 50}, {PdfAlign::Center, 50 - width / 2}, {PdfAlign::Right, 50 - width}};
  for (const auto& [align, left] : alignments) {
    PdfPage aligned = pdf_page_new(297, 210);
    pdf_text(aligned, true, align, "Hello", 50, 0, 10);
    EXPECT_EQ(aligned.content, fmt::format("BT /F2 10 Tf {} 0 Td (Hello) Tj ET\n", pdf_number(left * kPdfPointsPerMm)));
  }

  // Sizes are held between 1 and 200 points, and one that is not a number becomes 10.
  const std::pair<double, std::string_view> sizes[] = {{0.5, "1"}, {500, "200"}, {std::nan(""), "10"}};
  for (const auto& [size, text] : sizes) {
    PdfPage sized = pdf_page_new(297, 210);
    pdf_text(sized, false, PdfAlign::Left, "x", 0, 0, size);
    EXPECT_THAT(sized.content, StartsWith(fmt::format("BT /F1 {} Tf", text))) << size;
  }
}

TEST(PdfPage, ContentStopsGrowingAtItsLimitAndSaysSo) {
  PdfPage page = pdf_page_new(297, 210);
  // One byte below the limit, so the line's path still goes in whole and passes it. The stroke
  // operator after it is then dropped, and content_dropped records the loss.
  page.content.assign(kMaxPdfContentBytes - 1, ' ');
  pdf_line(page, {0, 0}, {1, 1});
  EXPECT_TRUE(page.content.ends_with("0 0 m 2.835 2.835 l\n"));
  EXPECT_TRUE(page.content_dropped);
  pdf_image(page, 3, 0, 0, 1, 1);
  // The image is still noted as used, although the content is full.
  EXPECT_EQ(page.used_images, (std::vector<std::uint64_t>{3}));
}

// The fixed objects are the catalog, the page tree, the two fonts and the title record, so the
// table has six entries with the free entry 0. The two header lines take 9 + 6 bytes, which puts
// object 1 at offset 15.
TEST(PdfDocument, AnEmptyDocumentHasTheFiveFixedObjects) {
  const std::string file = pdf_finish(pdf_document_new("Plan"));
  EXPECT_THAT(file, StartsWith("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"));
  EXPECT_THAT(file, HasSubstr("<< /Type /Pages /Kids [] /Count 0 >>"));
  EXPECT_THAT(file, HasSubstr("<< /Title (Plan) /Producer (Quillmere) >>"));
  const std::size_t xref = file.find("xref\n0 6\n0000000000 65535 f \n0000000015 00000 n \n");
  ASSERT_NE(xref, std::string::npos);
  EXPECT_THAT(file,
              EndsWith(fmt::format("trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\nstartxref\n{}\n%%EOF\n", xref)));
}

// Images are numbered from 6, after the five fixed objects, and then each page takes two numbers,
// itself and its content. With one image and two pages that is 7 and 8, then 9 and 10.
TEST(PdfDocument, PagesListTheImagesTheyDrawOnce) {
  PdfDocument document = pdf_document_new(std::string(300, 'x'));
  // The title is cut to 200 characters.
  EXPECT_EQ(document.title.size(), 200u);
  EXPECT_EQ(pdf_add_image(document, 2, 1, Bytes{0xFF, 0xD8}), 0u);
  EXPECT_EQ(pdf_add_image(document, 0, 1, Bytes{}), std::nullopt);
  PdfPage drawn = pdf_page_new(420, 297);
  pdf_image(drawn, 0, 1, 2, 3, 4);
  pdf_image(drawn, 0, 1, 2, 3, 4);
  pdf_add_page(document, drawn);
  pdf_add_page(document, pdf_page_new(297, 210));
  const std::string file = pdf_finish(document);
  EXPECT_THAT(file, HasSubstr("/Kids [7 0 R 9 0 R] /Count 2"));
  EXPECT_THAT(file, HasSubstr("6 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /Filter /DCTDecode /Length 2 >>\nstream\n\xFF\xD8\nendstream"));
  EXPECT_THAT(file, HasSubstr("7 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1190.551 841.89] /Resources << "
                              "/Font << /F1 3 0 R /F2 4 0 R >> /XObject << /Im0 6 0 R >> >> /Contents 8 0 R >>"));
  EXPECT_THAT(file, HasSubstr("/MediaBox [0 0 841.89 595.276] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> "
                              "/XObject <<  >> >> /Contents 10 0 R >>"));
  // Drawing the image twice writes the same 44 bytes twice, yet the page lists it once under
  // /XObject.
  EXPECT_THAT(file, HasSubstr("8 0 obj\n<< /Length 88 >>\nstream\n"));
  EXPECT_THAT(file, HasSubstr("xref\n0 11\n"));
}

// The image that goes over the limit is refused with nullopt. The page is left out without a sign,
// so the whole document is compared with a copy taken before.
TEST(PdfDocument, ImagesAndPagesStopAtAHundred) {
  PdfDocument document = pdf_document_new("");
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(pdf_add_image(document, 1, 1, Bytes{1}), static_cast<std::uint64_t>(i));
    pdf_add_page(document, pdf_page_new(10, 10));
  }
  const PdfDocument full = document;
  EXPECT_EQ(pdf_add_image(document, 1, 1, Bytes{1}), std::nullopt);
  pdf_add_page(document, pdf_page_new(10, 10));
  EXPECT_EQ(document, full);
}

}  // namespace
}  // namespace qm
