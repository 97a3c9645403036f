#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.h"
#include "dae/error.h"

// Indented XML text, two spaces a level, a line feed after each line.
namespace qm {

using XmlAttributes = std::vector<std::pair<std::string_view, std::string>>;

class DaeTextWriter {
 public:
  void start_element(std::string_view name, const XmlAttributes& attributes = {});
  void empty_element(std::string_view name, const XmlAttributes& attributes = {});
  void text_element(std::string_view name, const XmlAttributes& attributes, std::string_view text);
  /// A text element whose text needs no escaping: numbers, as the formats below write them.
  void number_element(std::string_view name, const XmlAttributes& attributes, std::string_view numbers);
  /// A text element whose numbers `write` appends to the text where they stand.
  DaeResult<> number_element(std::string_view name, const XmlAttributes& attributes,
                             FunctionRef<DaeResult<>(std::string&)> write);
  void end_element(std::string_view name);
  void raw(std::string_view text) { text_ += text; }
  /// Room for a text of about `bytes`, so that it is not copied as it grows.
  void reserve(std::size_t bytes) { text_.reserve(bytes); }

  std::string take() && { return std::move(text_); }

 private:
  void open_tag(std::string_view name, const XmlAttributes& attributes);

  std::string text_;
  std::size_t depth_ = 0;
};

/// The shortest digits that read back as `value`, without an exponent; either zero is "0".
std::string format_dae_float(double value);

/// Appends the values of the tuples, each at most 1e15 in magnitude, joined by spaces.
template <class Vector>
DaeResult<> format_float_list(std::string& out, std::span<const Vector> tuples, std::string_view what,
                              std::string_view context);

std::string format_index_list(std::span<const std::uint32_t> values);

}  // namespace qm
