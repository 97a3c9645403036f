#include "io/texture_export.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <fmt/format.h>

#include "base/path_text.h"
#include "base/text.h"
#include "image/format.h"
#include "model/core/materials.h"
#include "model/core/texture_images.h"

namespace qm {
namespace {

constexpr std::string_view kImageExtensions[]{"png",  "jpg", "jpeg", "bmp",  "tga", "tif",
                                              "tiff", "hdr", "exr",  "webp", "gif"};

/// So that a name stays within the 255 bytes of a file system, whatever its script.
constexpr std::size_t kMaxStemChars = 60;

/// A name's two parts, each safe in a folder and in a material library.
struct PlainName {
  std::string stem;
  std::string extension;

  std::string text() const { return fmt::format("{}.{}", stem, extension); }
  std::string numbered(int number) const { return fmt::format("{}-{}.{}", stem, number, extension); }
};

std::string_view extension_for(ByteView image) {
  const std::optional<ImageFormat> format = detect_image_format(image);
  for (const std::string_view extension : kImageExtensions) {
    if (format && image_format_of_path(fmt::format(".{}", extension)) == format) return extension;
  }
  return kImageExtensions[0];
}

PlainName plain_name(std::string_view name, ByteView image) {
  name.remove_prefix(name.find_last_of("/\\") + 1);
  std::string_view extension = extension_for(image);
  if (const std::string own = lower_extension(name); std::ranges::count(kImageExtensions, own) > 0) {
    extension = name.substr(name.size() - own.size());
    name.remove_suffix(own.size() + 1);
  }
  // A leading dot hides a file, a leading hyphen reads as an option, and a run of blanks is read back as one.
  std::string stem = join(split_words(sanitize_texture_name(first_chars(name, kMaxStemChars))), " ");
  stem.erase(0, stem.find_first_not_of(".- "));
  return {stem.empty() ? "texture" : stem, std::string(extension)};
}

}  // namespace

std::vector<ExportFile> texture_export_files(Model& model) {
  // Case is ignored, as the folder may ignore it.
  std::set<std::string> reserved;
  for (const std::string& name : used_image_keys(model)) reserved.insert(to_lower(name));

  std::set<std::string> written;
  std::map<std::string, std::string> renames;
  std::vector<ExportFile> files;
  for (const auto& [stored, image] : used_texture_images(model)) {
    const PlainName plain = plain_name(stored, *image);
    const auto is_taken = [&, &own = stored](const std::string& name) {
      return written.contains(to_lower(name)) || (name != own && reserved.contains(to_lower(name)));
    };
    std::string name = plain.text();
    for (int number = 2; is_taken(name); ++number) name = plain.numbered(number);
    written.insert(to_lower(name));
    renames[stored] = name;
    files.push_back({std::move(name), *image});
  }
  remap_texture_images(model.materials, renames);
  return files;
}

}  // namespace qm
