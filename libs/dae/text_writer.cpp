#include "dae/text_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/number_text.h"
#include "base/text.h"

namespace qm {
namespace {

constexpr double kMaxWritten = 1e15;

}  // namespace

bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void append_xml_escaped(std::string& out, std::string_view text) {
  const auto plain = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
  };
  while (!text.empty()) {
    // Numbers and names are mostly plain: they go in a run at a time.
    const std::size_t run = static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), plain) - text.begin());
    out.append(text.substr(0, run));
    text.remove_prefix(run);
    if (text.empty()) break;
    const char c = text.front();
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80) {
      text.remove_prefix(1);
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += "&apos;";
      }
      continue;
    }
    // Re-encoding turns a broken sequence into U+FFFD: its bytes as they stand would leave the file unreadable.
    const char32_t decoded = take_char(text);
    if (is_xml_char(decoded)) append_char(out, decoded);
  }
}

void DaeTextWriter::open_tag(std::string_view name, const XmlAttributes& attributes) {
  text_.append(2 * depth_, ' ');
  text_ += '<';
  text_ += name;
  for (const auto& [attribute, value] : attributes) {
    text_ += ' ';
    text_ += attribute;
    text_ += "=\"";
    append_xml_escaped(text_, value);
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
  append_xml_escaped(text_, text);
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

void DaeTextWriter::end_element(std::string_view name) {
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

template <std::size_t N>
DaeResult<std::string> format_float_list(std::span<const std::array<double, N>> tuples, std::string_view what,
                                         std::string_view context) {
  std::string out;
  out.reserve(tuples.size() * N * 8);
  for (const auto& tuple : tuples) {
    for (const double value : tuple) {
      if (!(std::abs(value) <= kMaxWritten)) return fail(DaeNotFinite{std::string(context), std::string(what)});
      if (!out.empty()) out += ' ';
      append_dae_float(out, value);
    }
  }
  return out;
}

template DaeResult<std::string> format_float_list<2>(std::span<const std::array<double, 2>>, std::string_view,
                                                     std::string_view);
template DaeResult<std::string> format_float_list<3>(std::span<const std::array<double, 3>>, std::string_view,
                                                     std::string_view);

std::string format_index_list(std::span<const std::uint32_t> values) {
  std::string out;
  out.reserve(values.size() * 6);
  for (const std::uint32_t value : values) {
    if (!out.empty()) out += ' ';
    char digits[16];
    out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
  }
  return out;
}

}  // namespace qm
