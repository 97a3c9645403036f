#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::ui::kit {

/// Names a widget from one frame to the next. It is a hash of any text, and of the texts and numbers added to it.
class Id {
 public:
  constexpr Id() = default;
  constexpr Id(std::string_view text) : value_(Id().with(text).value_) {}
  constexpr Id(const char* text) : Id(std::string_view(text)) {}
  Id(const std::string& text) : Id(std::string_view(text)) {}

  constexpr Id with(std::string_view text) const {
    Id id = with(std::uint64_t{text.size()});
    for (const char c : text) id.value_ = (id.value_ ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    return id;
  }

  constexpr Id with(std::uint64_t number) const {
    Id id;
    id.value_ = (value_ ^ (value_ >> 29) ^ number) * 0x9e3779b97f4a7c15 + 1;
    return id;
  }

  constexpr std::uint64_t value() const { return value_; }
  bool operator==(const Id&) const = default;

 private:
  std::uint64_t value_ = 0xcbf29ce484222325;
};

}  // namespace qm::ui::kit
