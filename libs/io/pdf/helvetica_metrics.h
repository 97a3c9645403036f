#pragma once

#include <string_view>

namespace qm {

/// The printed width of a text in Helvetica (or its bold face, estimated from it).
struct TextWidth {
  double mm = 0;
  double em = 0;
  bool operator==(const TextWidth&) const = default;
};

/// Helvetica's advance width of character `c`, in thousandths of an em.
int helvetica_advance(char32_t c);

/// The width of `text` at `size_points`, as the page's fonts print it.
TextWidth text_width_mm(std::string_view text, bool bold, double size_points);

}  // namespace qm
