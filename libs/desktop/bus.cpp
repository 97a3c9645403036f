/*
 * Wraps libdbus for a private connection to the session bus. `Bus::connect` finds the address and
 * registers; a `BusWriter` then fills a message that the caller made, and `send` writes it out and
 * returns its serial. Nothing is dispatched to handlers: the caller takes messages one by one with
 * `receive`, matches replies by serial and reads them through `BusValue`. Writers and values hold
 * iterators into a message, not a reference to it, so the message must outlive them.
 */
#include "desktop/bus.h"

#include <cstdlib>
#include <filesystem>

#include "base/scope_exit.h"
#include "base/text.h"

namespace qm::desktop {
namespace {

// An empty variable counts as unset. The fallback is used only if the socket exists, and the error
// code keeps a missing path from throwing.
std::optional<std::string> session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && address[0] != '\0') return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ignored;
  if (!runtime || !std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ignored)) return std::nullopt;
  return std::string("unix:path=") + runtime + "/bus";
}

}  // namespace

BusWriter::BusWriter(const BusMessage& message) { dbus_message_iter_init_append(message.get(), &at_); }

void BusWriter::text(std::string_view value) {
  // libdbus requires valid UTF-8 in strings. It takes the address of the character pointer and
  // copies the bytes, so `valid` may end with this call.
  const std::string valid = lossy_utf8(value);
  const char* characters = valid.c_str();
  dbus_message_iter_append_basic(&at_, DBUS_TYPE_STRING, &characters);
}

void BusWriter::number(std::uint32_t value) { dbus_message_iter_append_basic(&at_, DBUS_TYPE_UINT32, &value); }

void BusWriter::path_bytes(std::string_view value) {
  container(DBUS_TYPE_ARRAY, "y", [&](BusWriter& bytes) {
    // The NUL is sent as an element of its own: `/a` travels as three bytes.
    for (const char byte : std::string(value) + '\0') dbus_message_iter_append_basic(&bytes.at_, DBUS_TYPE_BYTE, &byte);
  });
}

// `fill` must write through the writer it is given, with types that match `signature`; the outer
// one may not be used until the container is closed.
void BusWriter::container(int type, const char* signature, FunctionRef<void(BusWriter&)> fill) {
  BusWriter inner;
  dbus_message_iter_open_container(&at_, type, signature, &inner.at_);
  fill(inner);
  dbus_message_iter_close_container(&at_, &inner.at_);
}

// Belongs inside an array container of signature `{sv}`. With signature `u`, for example, `fill`
// writes one number and the entry holds the key and a variant around that number.
void BusWriter::entry(std::string_view key, const char* signature, FunctionRef<void(BusWriter&)> fill) {
  container(DBUS_TYPE_DICT_ENTRY, nullptr, [&](BusWriter& pair) {
    pair.text(key);
    pair.container(DBUS_TYPE_VARIANT, signature, fill);
  });
}

// Peels variants until another type is reached, even when they are nested. `at` serves as the
// scratch iterator, so none is recursed into itself.
BusValue::BusValue(DBusMessageIter at) : at_(at) {
  while (dbus_message_iter_get_arg_type(&at_) == DBUS_TYPE_VARIANT) {
    dbus_message_iter_recurse(&at_, &at);
    at_ = at;
  }
}

std::vector<BusValue> BusValue::from(DBusMessageIter first) {
  std::vector<BusValue> values;
  // Each value stores its own copy of the iterator, so stepping `first` onwards does not move
  // those already collected.
  for (; dbus_message_iter_get_arg_type(&first) != DBUS_TYPE_INVALID; dbus_message_iter_next(&first)) {
    values.push_back(BusValue(first));
  }
  return values;
}

std::vector<BusValue> BusValue::arguments_of(const BusMessage& message) {
  DBusMessageIter first;
  // False means that the message has no arguments, which gives an empty list.
  return dbus_message_iter_init(message.get(), &first) ? from(first) : std::vector<BusValue>{};
}

std::optional<std::string> BusValue::text() const {
  const int type = dbus_message_iter_get_arg_type(&at_);
  if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH) return std::nullopt;
  const char* characters = nullptr;
  dbus_message_iter_get_basic(&at_, &characters);
  return characters;
}

std::optional<std::uint32_t> BusValue::number() const {
  if (dbus_message_iter_get_arg_type(&at_) != DBUS_TYPE_UINT32) return std::nullopt;
  std::uint32_t value = 0;
  dbus_message_iter_get_basic(&at_, &value);
  return value;
}

std::vector<BusValue> BusValue::items() const {
  if (!dbus_type_is_container(dbus_message_iter_get_arg_type(&at_))) return {};
  DBusMessageIter first;
  dbus_message_iter_recurse(&at_, &first);
  return from(first);
}

// A dictionary is an array of two-item entries. The first matching key wins, a key that is not
// text never matches, and the value comes back with its variant already removed.
std::optional<BusValue> BusValue::find(std::string_view key) const {
  for (const BusValue& entry : items()) {
    if (const auto pair = entry.items(); pair.size() == 2 && pair[0].text() == key) return pair[1];
  }
  return std::nullopt;
}

Result<Bus> Bus::connect() {
  const std::string address = QM_TRY(ok_or(session_bus_address(), std::string("there is no session bus")));
  DBusError error = DBUS_ERROR_INIT;
  // Frees the error on each way out; the returns below copy its message into a string first.
  const ScopeExit release([&] { dbus_error_free(&error); });
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
  if (!connection) return fail(std::string(error.message));
  Bus bus;
  // Ownership is taken before registering, so a failed registration also closes the connection. A
  // private connection has to be closed before its last reference is dropped; this runs when the
  // last copy of the `Bus` goes.
  bus.connection_ = {connection, [](DBusConnection* open) {
                       dbus_connection_close(open);
                       dbus_connection_unref(open);
                     }};
  if (!dbus_bus_register(connection, &error)) return fail(std::string(error.message));
  return bus;
}

// With a null error, libdbus does not wait for the bus to answer, so a refused rule goes
// unreported. The request is only queued, and leaves with the next flush or read.
void Bus::subscribe(const std::string& rule) const { dbus_bus_add_match(connection_.get(), rule.c_str(), nullptr); }

std::uint32_t Bus::send(const BusMessage& message) const {
  dbus_uint32_t serial = 0;
  dbus_connection_send(connection_.get(), message.get(), &serial);
  dbus_connection_flush(connection_.get());
  return serial;
}

BusMessage Bus::receive(int milliseconds) const {
  // Looks in the queue first, since an earlier read may have brought in several messages and
  // waiting on the socket would delay them. The wait happens once and can end on a partial
  // message, so null may come before the time is up.
  DBusMessage* message = dbus_connection_pop_message(connection_.get());
  if (!message && dbus_connection_read_write(connection_.get(), milliseconds)) {
    message = dbus_connection_pop_message(connection_.get());
  }
  return message ? BusMessage(message, dbus_message_unref) : nullptr;
}

bool Bus::connected() const { return dbus_connection_get_is_connected(connection_.get()); }

int Bus::descriptor() const {
  // Stays -1 if the connection has no socket. When polling it, empty `receive` first: queued
  // messages no longer make the socket readable.
  int socket = -1;
  dbus_connection_get_socket(connection_.get(), &socket);
  return socket;
}

}  // namespace qm::desktop
