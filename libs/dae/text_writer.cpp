/*
 * Builds indented XML by appending to one string, and formats the number lists that go into it.
 * Starting an element raises the depth and ending one lowers it; no stack of names is kept, so the
 * caller must pair the calls and repeat the name. Attribute values and plain text are escaped,
 * while element names, attribute names and numbers are appended as given.
 */
#include "dae/text_writer.h"

#include <array>
#include <charconv>
#include <cmath>

#include "base/number_text.h"
#include "base/xml_text.h"
#include "dae/document.h"

namespace qm {
namespace {

constexpr double kMaxWritten = 1e15;

}  // namespace

// Leaves the tag open, so that each caller can finish it as a start tag, an empty element or a
// text element.
void DaeTextWriter::open_tag(std::string_view name, const XmlAttributes& attributes) {
  text_.append(2 * depth_, ' ');
  text_ += '<';
  text_ += name;
  for (const auto& [attribute, value] : attributes) {
    text_ += ' ';
    text_ += attribute;
    text_ += "=\"";
    append_xml_escaped(text_, value, XmlText::Quoted);
    text_ += '"';
  }
}

void DaeTextWriter::start_element(std::string_view name, const XmlAttributes& attributes) {
  open_tag(name, attributes);
  text_ += ">\n";
  ++depth_;
}

void DaeTextWriter::empty_element(std::string_view name, const XmlAttributes& attributes) {
  open_tag(name, attributes);
  text_ += "/>\n";
}

void DaeTextWriter::text_element(std::string_view name, const XmlAttributes& attributes, std::string_view text) {
  open_tag(name, attributes);
  text_ += '>';
  append_xml_escaped(text_, text, XmlText::Quoted);
  text_ += "</";
  text_ += name;
  text_ += ">\n";
}

void DaeTextWriter::number_element(std::string_view name, const XmlAttributes& attributes, std::string_view numbers) {
  open_tag(name, attributes);
  text_ += '>';
  text_ += numbers;
  text_ += "</";
  text_ += name;
  text_ += ">\n";
}

DaeResult<> DaeTextWriter::number_element(std::string_view name, const XmlAttributes& attributes,
                                          FunctionRef<DaeResult<>(std::string&)> write) {
  open_tag(name, attributes);
  text_ += '>';
  // A failure here leaves the element unclosed in the text, so the output is of no use afterwards.
  QM_TRY(write(text_));
  text_ += "</";
  text_ += name;
  text_ += ">\n";
  return {};
}

void DaeTextWriter::end_element(std::string_view name) {
  // The depth is unsigned: going below 0 would wrap and ask for a huge indent.
  if (depth_ > 0) --depth_;
  text_.append(2 * depth_, ' ');
  text_ += "</";
  text_ += name;
  text_ += ">\n";
}

std::string format_dae_float(double value) { return value == 0 ? "0" : number_text(value); }

namespace {

void append_dae_float(std::string& out, double value) {
  if (value == 0) {
    out += '0';
  } else {
    append_number_text(out, value);
  }
}

}  // namespace

template <class Vector>
DaeResult<> format_float_list(std::string& out, std::span<const Vector> tuples, std::string_view what,
                              std::string_view context) {
  // A flag is needed because out may already hold the document written so far, so its being empty
  // tells nothing.
  bool first = true;
  for (const Vector& tuple : tuples) {
    for (const double value : DaeComponents<Vector>::of(tuple)) {
      // Written as a negated comparison so that NaN, which compares false, fails too.
      if (!(std::abs(value) <= kMaxWritten)) return fail(DaeNotFinite{std::string(context), std::string(what)});
      if (!first) out += ' ';
      first = false;
      append_dae_float(out, value);
    }
  }
  return {};
}

template DaeResult<> format_float_list(std::string&, std::span<const Vec2>, std::string_view, std::string_view);
template DaeResult<> format_float_list(std::string&, std::span<const Vec3>, std::string_view, std::string_view);

std::string format_index_list(std::span<const std::uint32_t> values) {
  std::string out;
  out.reserve(values.size() * 6);
  for (const std::uint32_t value : values) {
    if (!out.empty()) out += ' ';
    // A 32-bit value has at most 10 digits, so the conversion cannot run out of room.
    char digits[16];
    out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
  }
  return out;
}

}  // namespace qm
