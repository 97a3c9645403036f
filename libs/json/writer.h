#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::json {

enum class Layout {
  Compact,  ///< No white space at all.
  Pretty,   ///< Each element and member on a line of its own, indented by two spaces for each level.
};

/// Builds a JSON text in one growing buffer. Each element is announced by `element`, each member by a key.
class Writer {
 public:
  explicit Writer(Layout layout = Layout::Compact) : layout_(layout) {}

  void null() { append("null"); }
  void boolean(bool value) { value ? append("true") : append("false"); }
  void integer(std::uint64_t value);
  void integer(std::int64_t value);
  /// The shortest text that reads back the same, always with a point or an exponent; null when it is not finite.
  void floating(double value);
  void floating(float value);
  /// Bytes that are not UTF-8 are replaced, so that the text can always be read again.
  void string(std::string_view text);

  void open_array() { open('['); }
  void element() { separate(); }
  void close_array() { close(']'); }

  void open_object() { open('{'); }
  void key(std::string_view text);
  /// A key known to need no escapes, such as the name of a field.
  void plain_key(std::string_view text) {
    separate();
    char* const out = room(text.size() + 2);
    out[0] = '"';
    text.copy(out + 1, text.size());
    out[text.size() + 1] = '"';
    size_ += text.size() + 2;
    colon();
  }
  void numeric_key(std::uint64_t number);
  void close_object() { close('}'); }

  /// Whether null was written in place of a number that is not finite.
  [[nodiscard]] bool lost_a_number() const { return lost_a_number_; }

  /// Makes room for `bytes` more at once, so that a text of about that length is never moved while it grows.
  void reserve(std::size_t bytes) { room(bytes); }

  /// The finished text.
  std::string take() &&;

 private:
  /// Where the next bytes go, with room for at least `count`.
  char* room(std::size_t count) {
    if (buffer_.size() - size_ < count) grow(count);
    return buffer_.data() + size_;
  }
  void append(char byte) {
    *room(1) = byte;
    ++size_;
  }
  void append(std::string_view bytes) {
    bytes.copy(room(bytes.size()), bytes.size());
    size_ += bytes.size();
  }
  void open(char bracket) {
    append(bracket);
    ++depth_;
    just_opened_ = true;
  }
  void separate() {
    if (!just_opened_) append(',');
    just_opened_ = false;
    if (layout_ == Layout::Pretty) new_line();
  }
  void close(char bracket) {
    --depth_;
    if (layout_ == Layout::Pretty && !just_opened_) new_line();
    just_opened_ = false;
    append(bracket);
  }
  void colon() { layout_ == Layout::Pretty ? append(": ") : append(':'); }

  void grow(std::size_t count);
  void new_line();
  void escape(char byte);
  template <class Integer>
  void decimal(Integer value);
  template <class Floating>
  void shortest(Floating value);

  std::string buffer_;  ///< Its first `size_` bytes are the text.
  std::string number_;
  std::size_t size_ = 0;
  std::size_t depth_ = 0;
  Layout layout_;
  bool just_opened_ = false;
  bool lost_a_number_ = false;
};

}  // namespace qm::json
