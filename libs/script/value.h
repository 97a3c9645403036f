#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The values of extension scripts. Strings, arrays, BLOBs, maps and function values are shared between copies and
/// copied when one copy is written (copy on write), so assignment always copies. Containers keep the totals of what
/// they hold, nested values included, so that size limits are checked in constant time.
namespace qm::script {

enum class Type : std::uint8_t {
  Unit,
  Bool,
  Int,
  Float,
  Char,
  String,
  Array,
  Blob,
  Map,
  Range,           // start..end, integers
  RangeInclusive,  // start..=end
  StepRange,       // range(from, to, step), integers or floats
  FnPtr,
  Timestamp,
  Shared,  // a variable captured by a closure
};

/// Totals over a value and everything nested in it.
struct Sizes {
  std::uint64_t items = 0;    // array elements and BLOB bytes
  std::uint64_t entries = 0;  // object map entries
  std::uint64_t bytes = 0;    // string bytes, the keys of object maps among them
  Sizes& operator+=(const Sizes& other) {
    items += other.items;
    entries += other.entries;
    bytes += other.bytes;
    return *this;
  }
  Sizes& operator-=(const Sizes& other) {
    items -= other.items;
    entries -= other.entries;
    bytes -= other.bytes;
    return *this;
  }
  friend Sizes operator+(Sizes a, const Sizes& b) { return a += b; }
  bool operator==(const Sizes&) const = default;
};

/// What an object map's entry adds to its totals besides its value: one entry and the bytes of its key, without which
/// ten thousand keys of four megabytes each would lie within the limits.
inline Sizes entry_sizes(std::string_view key) { return Sizes{.entries = 1, .bytes = key.size()}; }

/// The heap part of a value: counted references, on the one thread that runs the script.
struct HeapObject {
  std::size_t references = 1;
  Type type;
  explicit HeapObject(Type t) : type(t) {}
  virtual ~HeapObject() = default;
};

/// Drops one reference; the last one frees the object, and what it holds, without deep recursion.
void release(HeapObject* object);

class Value;
struct CellObject;

/// The shared cells that one engine made. Counted references cannot free cells that only hold each other (a
/// closure kept in the very variable it captured); `collect` finds and frees those.
class CellRegistry {
 public:
  CellRegistry() = default;
  CellRegistry(const CellRegistry&) = delete;
  CellRegistry& operator=(const CellRegistry&) = delete;
  /// Frees the cycles that nothing holds any more; cells still held leave the registry, freed by their counts.
  ~CellRegistry();

  /// Frees the cells, and what they hold, that no value outside the cells reaches; returns how many were freed.
  /// Call it while no script runs: the cost is that of walking what the cells hold.
  std::size_t collect();
  std::size_t size() const { return size_; }

 private:
  friend struct CellObject;
  CellObject* first_ = nullptr;
  std::size_t size_ = 0;
};

using Array = std::vector<Value>;
using Blob = std::vector<std::uint8_t>;
using Map = std::map<std::string, Value, std::less<>>;
using Clock = std::chrono::steady_clock;

struct FnData;

class Value {
 public:
  Value() : type_(Type::Unit) { bits_.integer = 0; }
  Value(bool b) : type_(Type::Bool) { bits_.integer = b; }  // NOLINT: values convert freely
  Value(std::int64_t i) : type_(Type::Int) { bits_.integer = i; }
  Value(int i) : Value(static_cast<std::int64_t>(i)) {}
  Value(double f) : type_(Type::Float) { bits_.real = f; }
  Value(char32_t c) : type_(Type::Char) { bits_.integer = c; }
  Value(std::string text);
  Value(std::string_view text) : Value(std::string(text)) {}
  Value(const char* text) : Value(std::string(text)) {}
  Value(Array items);
  Value(Map entries);
  static Value blob(Blob bytes);
  static Value range(std::int64_t start, std::int64_t end, bool inclusive);
  static Value step_range(double from, double to, double step, bool integers);
  static Value function(FnData data);
  static Value timestamp(Clock::time_point at);
  /// A shared cell holding `inner`; reads and writes through any copy reach the same value. A registry, when
  /// given, keeps track of the cell so that cycles through it can be freed.
  static Value shared(Value inner, CellRegistry* registry = nullptr);

  Value(const Value& other) : type_(other.type_), tag_(other.tag_), bits_(other.bits_) {
    if (is_heap()) ++bits_.object->references;
  }
  Value(Value&& other) noexcept : type_(other.type_), tag_(other.tag_), bits_(other.bits_) { other.type_ = Type::Unit; }
  Value& operator=(const Value& other) {
    if (this != &other) {
      Value copy(other);
      swap(copy);
    }
    return *this;
  }
  [[gnu::always_inline]] Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      HeapObject* held = is_heap() ? bits_.object : nullptr;
      type_ = other.type_;
      tag_ = other.tag_;
      bits_ = other.bits_;
      other.type_ = Type::Unit;
      if (held != nullptr) release(held);
    }
    return *this;
  }
  [[gnu::always_inline]] ~Value() {
    if (is_heap()) release(bits_.object);
  }
  void swap(Value& other) noexcept {
    std::swap(type_, other.type_);
    std::swap(tag_, other.tag_);
    std::swap(bits_, other.bits_);
  }

  Type type() const { return type_; }
  /// A number that the script attaches to the value; assignment copies it, other operations make untagged values.
  std::int32_t tag() const { return tag_; }
  void set_tag(std::int32_t tag) { tag_ = tag; }
  bool is(Type t) const { return type_ == t; }
  bool is_unit() const { return type_ == Type::Unit; }
  bool is_heap() const { return type_ >= Type::String && type_ != Type::Timestamp; }

  bool as_bool() const { return bits_.integer != 0; }
  std::int64_t as_int() const { return bits_.integer; }
  double as_float() const { return bits_.real; }
  char32_t as_char() const { return static_cast<char32_t>(bits_.integer); }
  const std::string& as_string() const;
  const Array& as_array() const;
  const Blob& as_blob() const;
  const Map& as_map() const;
  const FnData& as_fn() const;
  Clock::time_point as_timestamp() const;
  /// Start, end, and whether the end is included, of a range.
  std::int64_t range_start() const;
  std::int64_t range_end() const;
  struct Steps {
    double from, to, step;
    bool integers;
  };
  const Steps& as_steps() const;

  /// Writable access, copying the shared contents first when another value holds them too. Call `resize` or
  /// `recount` after changing the contents so that the totals stay true.
  Array& array_mut();
  Blob& blob_mut();
  Map& map_mut();
  std::string& string_mut();
  /// The totals kept by a container after its contents changed by `delta` (added) and `removed`.
  void adjust(const Sizes& added, const Sizes& removed);
  /// Recomputes a container's totals from its direct contents.
  void recount();

  /// The value in a shared cell (the value itself when it is not shared).
  const Value& flat() const { return type_ == Type::Shared ? shared_value() : *this; }
  Value& cell() { return type_ == Type::Shared ? const_cast<Value&>(shared_value()) : *this; }
  Value flattened() const { return flat(); }
  bool is_shared() const { return type_ == Type::Shared; }

  /// Totals over this value and everything in it.
  Sizes sizes() const;

  /// The language's name of the type, as `type_of` gives it.
  std::string_view type_name() const;

  /// `to_string` and `to_debug` forms. A function value shows its name alone, never what it captured or carries.
  std::string display() const;
  std::string debug() const;
  /// The same, or none as soon as the text grows past `limit` bytes (0: no limit).
  std::optional<std::string> display(std::uint64_t limit) const;
  std::optional<std::string> debug(std::uint64_t limit) const;

  /// The language's `==` for values of the same kind (float within epsilon); different kinds are unequal.
  friend bool operator==(const Value& a, const Value& b);

 private:
  Type type_;
  std::int32_t tag_ = 0;  // in the padding after the type
  union Bits {
    std::int64_t integer;
    double real;
    HeapObject* object;
  } bits_;
  const Value& shared_value() const;
  template <class T>
  T& object() const {
    return *static_cast<T*>(bits_.object);
  }
  template <class T>
  T& unique();
  // Gives this value contents of its own, which another value held too.
  template <class T>
  [[gnu::noinline]] void copy_shared();
  friend struct ValueAccess;
};

/// A function value: the function's name, the arguments curried into it and, for a closure, its definition and the
/// variables it captured (shared cells, curried first).
struct FnDef;
struct FnData {
  std::string name;
  std::vector<Value> curried;
  std::shared_ptr<const FnDef> closure;
  std::vector<std::uint32_t> captured;  // the names of the first curried values, a closure's captured variables
};

/// The heap objects behind values, defined here so that reading a value inlines; only value.cpp makes them.
struct StringObject final : HeapObject {
  std::string text;
  explicit StringObject(std::string t) : HeapObject(Type::String), text(std::move(t)) {}
};
struct ArrayObject final : HeapObject {
  Array items;
  Sizes sizes;
  explicit ArrayObject(Array a) : HeapObject(Type::Array), items(std::move(a)) {}
};
struct BlobObject final : HeapObject {
  Blob bytes;
  explicit BlobObject(Blob b) : HeapObject(Type::Blob), bytes(std::move(b)) {}
};
struct MapObject final : HeapObject {
  Map entries;
  Sizes sizes;
  explicit MapObject(Map m) : HeapObject(Type::Map), entries(std::move(m)) {}
};
struct RangeObject final : HeapObject {
  std::int64_t start, end;
  RangeObject(Type t, std::int64_t s, std::int64_t e) : HeapObject(t), start(s), end(e) {}
};
struct StepsObject final : HeapObject {
  Value::Steps steps;
  explicit StepsObject(Value::Steps s) : HeapObject(Type::StepRange), steps(s) {}
};
struct FnObject final : HeapObject {
  FnData data;
  Sizes sizes;
  explicit FnObject(FnData d) : HeapObject(Type::FnPtr), data(std::move(d)) {}
};

inline const std::string& Value::as_string() const { return object<StringObject>().text; }
inline const Array& Value::as_array() const { return object<ArrayObject>().items; }
inline const Blob& Value::as_blob() const { return object<BlobObject>().bytes; }
inline const Map& Value::as_map() const { return object<MapObject>().entries; }
inline const FnData& Value::as_fn() const { return object<FnObject>().data; }
inline std::int64_t Value::range_start() const { return object<RangeObject>().start; }
inline std::int64_t Value::range_end() const { return object<RangeObject>().end; }
inline const Value::Steps& Value::as_steps() const { return object<StepsObject>().steps; }

template <class T>
void Value::copy_shared() {
  auto* copy = new T(object<T>());
  copy->references = 1;
  release(bits_.object);
  bits_.object = copy;
}
template <class T>
T& Value::unique() {
  if (bits_.object->references > 1) [[unlikely]]
    copy_shared<T>();
  return object<T>();
}
inline Array& Value::array_mut() { return unique<ArrayObject>().items; }
inline Blob& Value::blob_mut() { return unique<BlobObject>().bytes; }
inline Map& Value::map_mut() { return unique<MapObject>().entries; }
inline std::string& Value::string_mut() { return unique<StringObject>().text; }

/// Equal by the language's rules; floats within epsilon.
bool float_equal(double a, double b);
int float_compare(double a, double b);  // -1, 0 or 1 within epsilon

/// The `to_string` form of a float.
std::string float_text(double value);

}  // namespace qm::script
