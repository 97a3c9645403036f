#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <dbus/dbus.h>

#include "base/function_ref.h"
#include "base/result.h"

// The little of D-Bus that the desktop portal needs.

namespace qm::desktop {

using BusMessage = std::shared_ptr<DBusMessage>;

/// Appends values to a message.
class BusWriter {
 public:
  explicit BusWriter(const BusMessage& message);

  /// Bytes that are not UTF-8 are replaced.
  void text(std::string_view value);
  void number(std::uint32_t value);
  /// An array of bytes that ends with a NUL, which is how a path travels.
  void path_bytes(std::string_view value);
  /// An array, structure or variant; `signature` is that of what it holds, and null for a structure.
  void container(int type, const char* signature, FunctionRef<void(BusWriter&)> fill);
  /// An entry of a dictionary of variants.
  void entry(std::string_view key, const char* signature, FunctionRef<void(BusWriter&)> fill);

 private:
  BusWriter() = default;
  DBusMessageIter at_{};
};

/// One value of a message, seen through any variants around it. Asked for another type than it has, it gives nothing.
class BusValue {
 public:
  static std::vector<BusValue> arguments_of(const BusMessage& message);

  std::optional<std::string> text() const;
  std::optional<std::uint32_t> number() const;
  std::vector<BusValue> items() const;
  /// The value under `key` in a dictionary.
  std::optional<BusValue> find(std::string_view key) const;

 private:
  explicit BusValue(DBusMessageIter at);
  static std::vector<BusValue> from(DBusMessageIter first);
  mutable DBusMessageIter at_;
};

/// A connection of its own to the session bus.
class Bus {
 public:
  /// Never starts a bus where the session has none.
  static Result<Bus> connect();

  /// Asks for the signals that match a rule.
  void subscribe(const std::string& rule) const;
  /// Returns the serial number that the reply will name.
  std::uint32_t send(const BusMessage& message) const;
  /// The next message, waiting at most this long; null when none came.
  BusMessage receive(int milliseconds) const;
  bool connected() const;
  int descriptor() const;

 private:
  std::shared_ptr<DBusConnection> connection_;
};

}  // namespace qm::desktop
