#include "io/pdf/helvetica_metrics.h"

#include <array>

#include "base/text.h"
#include "io/pdf/pdf_syntax.h"

namespace qm {
namespace {

/// Helvetica's published widths of the characters 32 to 126, with WinAnsiEncoding's quotesingle at 39 and grave at 96.
constexpr std::array<short, 95> kAsciiWidths{
    278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space to slash
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0 to question
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // at to O
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P to underscore
    333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // grave to o
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,       // p to asciitilde
};

constexpr int kArrowWidth = 584;
constexpr int kOtherWidth = 556;
constexpr double kBoldWidening = 1.06;

}  // namespace

int helvetica_advance(char32_t c) {
  if (c >= 32 && c <= 126) return kAsciiWidths[c - 32];
  if (c == U'\u2192' || c == U'\u25B8') return kArrowWidth;
  return kOtherWidth;
}

TextWidth text_width_mm(std::string_view text, bool bold, double size_points) {
  long long sum = 0;
  while (!text.empty()) sum += helvetica_advance(take_char(text));
  const double em = static_cast<double>(sum) / 1000.0;
  return {size_points * em * (bold ? kBoldWidening : 1.0) / kPdfPointsPerMm, em};
}

}  // namespace qm
