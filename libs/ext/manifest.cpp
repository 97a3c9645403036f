#include "ext/manifest.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <sys/stat.h>
#include <toml++/toml.h>

#include "base/file.h"
#include "base/text.h"
#include "base/version.h"

namespace qm::ext {

namespace {

constexpr std::array<std::string_view, 9> kKeys = {
    "id", "name", "version", "author", "license", "min_app_version", "entry", "description", "permissions"};
constexpr std::array<std::string_view, 7> kReservedIds = {"app",       "system",     "console",       "manager",
                                                          "quillmere", "extensions", "script_console"};

std::string first(std::string_view text, std::size_t count) { return std::string(first_chars(text, count)); }

bool id_like(std::string_view text, std::size_t min_bytes) {
  if (text.size() < min_bytes || text.size() > 40) return false;
  if (text[0] < 'a' || text[0] > 'z') return false;
  return std::ranges::all_of(text, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// White space runs become one blank, the ends are trimmed, and at most 300 characters remain.
std::string normalised(std::string_view message) {
  std::string out;
  bool blank = false;
  for (std::string_view rest = message; !rest.empty();) {
    const char32_t c = take_char(rest);
    if (is_white_space(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    append_char(out, c);
  }
  return first(out, 300);
}

Result<void> check_text_field(std::string_view key, std::string_view value, std::size_t max) {
  const std::size_t count = char_count(value);
  bool clean = count >= 1 && count <= max;
  for (std::string_view rest = value; clean && !rest.empty();) {
    const char32_t c = take_char(rest);
    clean = (c >= 32 && c <= 126) || c >= 160;
  }
  if (!clean) return fail(fmt::format("`{}` must be 1–{} characters without control characters", key, max));
  return {};
}

std::string_view type_word(toml::node_type type) {
  switch (type) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time: return "a date or time";
    case toml::node_type::none: break;
  }
  return "nothing";
}

struct Raw {
  std::map<std::string, std::string, std::less<>> texts;
  std::vector<std::string> permissions;
};

// Reads the nine keys, with the record's own messages for missing, unknown and mistyped ones.
Result<Raw> read_raw(std::string_view text) {
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& error) {
    return fail(std::string(error.description()));
  }
  // The table is sorted by key: the first fault is the first in the document, as the author reads it.
  std::vector<std::pair<const toml::key*, const toml::node*>> in_order;
  for (const auto& [key, node] : table) in_order.emplace_back(&key, &node);
  std::ranges::stable_sort(in_order, {}, [](const auto& item) {
    const toml::source_position at = item.first->source().begin;
    return std::pair(at.line, at.column);
  });
  Raw raw;
  for (const auto& [key, node_pointer] : in_order) {
    const toml::node& node = *node_pointer;
    const std::string_view name = key->str();
    if (std::ranges::find(kKeys, name) == kKeys.end()) {
      std::string expected = "one of ";
      for (std::size_t i = 0; i < kKeys.size(); ++i) expected += fmt::format("{}`{}`", i == 0 ? "" : ", ", kKeys[i]);
      return fail(fmt::format("unknown field `{}`, expected {}", name, expected));
    }
    if (name == "permissions") {
      const toml::array* items = node.as_array();
      if (items == nullptr)
        return fail(fmt::format("invalid type: {}, expected a sequence for key `permissions`", type_word(node.type())));
      for (const toml::node& item : *items) {
        const auto* value = item.as_string();
        if (value == nullptr)
          return fail(fmt::format("invalid type: {}, expected a string in `permissions`", type_word(item.type())));
        raw.permissions.push_back(value->get());
      }
      continue;
    }
    const auto* value = node.as_string();
    if (value == nullptr)
      return fail(fmt::format("invalid type: {}, expected a string for key `{}`", type_word(node.type()), name));
    raw.texts.emplace(std::string(name), value->get());
  }
  for (const std::string_view key : kKeys) {
    if (key == "description" || key == "permissions") continue;
    if (!raw.texts.contains(key)) return fail(fmt::format("missing field `{}`", key));
  }
  return raw;
}

// Looks at `path` without following a symbolic link.
Result<struct stat> look_at(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return fail(os_error_text(errno));
  return info;
}

}  // namespace

bool ExtensionManifest::has(Permission p) const { return std::ranges::find(permissions, p) != permissions.end(); }

bool is_extension_id(std::string_view text) { return id_like(text, 2); }
bool is_command_id(std::string_view text) { return id_like(text, 1); }

Result<void> check_relative_path(std::string_view text) {
  if (text.empty() || text.size() > 200) return fail(std::string("must be 1–200 bytes"));
  const std::string shown = first(text, 40);
  if (text.starts_with('/') || text.contains('\\') || text.contains(':') || text.contains('\0')) {
    return fail(fmt::format("`{}` must be a relative path with / separators", shown));
  }
  const auto parts = split(text, '/');
  if (parts.size() > 8) return fail(std::string("nested too deeply"));
  for (const std::string_view part : parts) {
    bool refused = part.empty() || part == ".." || part.starts_with('.');
    for (std::string_view rest = part; !refused && !rest.empty();) {
      const char32_t c = take_char(rest);
      refused = c < 32 || (c >= 127 && c <= 159);
    }
    if (refused) return fail(fmt::format("`{}` is not allowed (no empty, hidden or `..` parts)", shown));
  }
  return {};
}

std::optional<VersionTriple> parse_version_triple(std::string_view text) {
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    const std::string_view suffix = text.substr(dash + 1);
    if (suffix.empty() || suffix.size() > 32) return std::nullopt;
    for (const char c : suffix) {
      if (!is_ascii_letter(static_cast<unsigned char>(c)) && !is_ascii_digit(static_cast<unsigned char>(c)) &&
          c != '.') {
        return std::nullopt;
      }
    }
    text = text.substr(0, dash);
  }
  const auto parts = split(text, '.');
  if (parts.size() != 3) return std::nullopt;
  std::array<std::uint32_t, 3> numbers{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (parts[i].empty() || parts[i].size() > 9) return std::nullopt;
    for (const char c : parts[i]) {
      if (c < '0' || c > '9') return std::nullopt;
      numbers[i] = numbers[i] * 10 + static_cast<std::uint32_t>(c - '0');
    }
  }
  return VersionTriple{numbers[0], numbers[1], numbers[2]};
}

Result<ExtensionManifest> parse_manifest(ByteView bytes, std::string_view app_version) {
  if (bytes.size() > kMaxManifestBytes) return fail(fmt::format("{} is larger than {} KiB", kManifestName, 64));
  const std::string_view text = text_of(bytes);
  if (!is_valid_utf8(text)) return fail(fmt::format("{}: stream did not contain valid UTF-8", kManifestName));
  auto raw = read_raw(text);
  if (!raw) return fail(fmt::format("{}: {}", kManifestName, normalised(raw.error())));
  auto field = [&](std::string_view key) {
    const auto found = raw->texts.find(key);
    return found == raw->texts.end() ? std::string() : std::string(trim(found->second));
  };
  ExtensionManifest m{.id = field("id"),
                      .name = field("name"),
                      .version = field("version"),
                      .author = field("author"),
                      .license = field("license"),
                      .min_app_version = field("min_app_version"),
                      .entry = field("entry"),
                      .description = field("description")};
  if (!is_extension_id(m.id)) {
    return fail(
        fmt::format("`id` must be 2–40 characters a–z, 0–9 or _ starting with a letter (got `{}`)", first(m.id, 40)));
  }
  if (std::ranges::find(kReservedIds, m.id) != kReservedIds.end())
    return fail(fmt::format("`id` `{}` is reserved", m.id));
  QM_TRY(check_text_field("name", m.name, 64));
  QM_TRY(check_text_field("author", m.author, 128));
  QM_TRY(check_text_field("license", m.license, 64));
  const bool spdx = std::ranges::all_of(m.license, [](char c) {
    return is_ascii_letter(static_cast<unsigned char>(c)) || is_ascii_digit(static_cast<unsigned char>(c)) ||
           std::string_view(" .-+()").contains(c);
  });
  if (!spdx) return fail(std::string("`license` must be an SPDX expression such as `MIT` or `MIT OR Apache-2.0`"));
  if (!m.description.empty()) QM_TRY(check_text_field("description", m.description, 500));
  if (!parse_version_triple(m.version)) {
    return fail(fmt::format("`version` must look like 1.2.3 (got `{}`)", first(m.version, 40)));
  }
  const auto needed = parse_version_triple(m.min_app_version);
  if (!needed)
    return fail(fmt::format("`min_app_version` must look like 0.1.0 (got `{}`)", first(m.min_app_version, 40)));
  if (parse_version_triple(app_version).value_or(VersionTriple{}) < *needed) {
    return fail(fmt::format("needs Quillmere {} or newer (this is {})", m.min_app_version, app_version));
  }
  if (auto path = check_relative_path(m.entry); !path) return fail(fmt::format("`entry`: {}", path.error()));
  if (!m.entry.ends_with(".rhai")) return fail(std::string("`entry` must be a .rhai script"));
  for (const std::string& written : raw->permissions) {
    const std::string_view word = trim(written);
    const auto known = std::ranges::find(kPermissionNames, word);
    if (known == kPermissionNames.end()) {
      return fail(
          fmt::format("unknown permission `{}` (known: {})", first(word, 40), fmt::join(kPermissionNames, ", ")));
    }
    const auto permission = static_cast<Permission>(known - kPermissionNames.begin());
    if (m.has(permission)) return fail(fmt::format("permission `{}` listed twice", word));
    m.permissions.push_back(permission);
  }
  std::ranges::sort(m.permissions);
  return m;
}

Result<ExtensionManifest> read_extension_folder(const std::string& folder) {
  const std::string path = folder + "/" + std::string(kManifestName);
  const auto info = look_at(path);
  if (!info) return fail(fmt::format("{}: {}", path, info.error()));
  if (!S_ISREG(info->st_mode)) return fail(fmt::format("{} is not a regular file", path));
  if (static_cast<std::uint64_t>(info->st_size) > kMaxManifestBytes) return fail(fmt::format("{} is too large", path));
  const auto bytes = read_regular_file_limited(path, kMaxManifestBytes);
  if (!bytes) return fail(fmt::format("{}: {}", path, bytes.error().reason));
  if (!is_valid_utf8(text_of(*bytes))) return fail(fmt::format("{}: stream did not contain valid UTF-8", path));
  ExtensionManifest manifest = QM_TRY(parse_manifest(*bytes, app_version()));
  const auto entry = look_at(folder + "/" + manifest.entry);
  if (!entry) return fail(fmt::format("entry script `{}`: {}", manifest.entry, entry.error()));
  if (!S_ISREG(entry->st_mode)) return fail(fmt::format("entry script `{}` is not a regular file", manifest.entry));
  if (static_cast<std::uint64_t>(entry->st_size) > kMaxEntryScriptBytes) {
    return fail(fmt::format("entry script `{}` is larger than {} KiB", manifest.entry, 1024));
  }
  return manifest;
}

}  // namespace qm::ext
