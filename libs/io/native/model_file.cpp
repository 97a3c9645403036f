/*
 * Saves a model with its assets as a zip archive and loads it back, holding both directions to the
 * same limits on file size, entry count and unpacked size. Saving lists the entries, checks them,
 * deflates the texts and writes the archive. Loading checks the archive's whole directory before
 * it reads an entry, then takes the manifest first, so that an unknown format or version is
 * refused before the document is parsed. The document is repaired and validated before textures
 * are put into the model.
 */
#include "io/native/model_file.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <utility>

#include "archive/entry_name.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "io/native/model_document.h"
#include "model/core/texture_images.h"

namespace qm {
namespace {

constexpr std::string_view kPlace = ".qmo";
constexpr std::string_view kManifestEntry = "manifest.json";
constexpr std::string_view kDocumentEntry = "model.json";
constexpr std::string_view kThumbnailEntry = "thumbnail.png";
constexpr std::string_view kOriginEntry = "origin.json";
constexpr std::string_view kTextureFolder = "textures/";

constexpr std::size_t kMaxEntries = 10'000;
/// An entry larger than this may unpack to at most `kMaxRatio` times its size in the archive.
constexpr std::uint64_t kRatioFreeBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kMaxRatio = 200;

IoResult<> check_file_size(ByteView file) {
  if (file.size() > kMaxModelFileBytes) return fail(IoError::limit(kPlace, "file size", kMaxModelFileBytes));
  return {};
}

IoResult<> check_entry_count(std::size_t count) {
  if (count > kMaxEntries) return fail(IoError::limit(kPlace, "number of entries", kMaxEntries));
  return {};
}

/// The sum of the sizes so far with one more entry's.
IoResult<std::uint64_t> add_entry_size(std::uint64_t total, std::uint64_t size) {
  // Subtracting from the limit avoids a sum that could wrap around. It relies on `total` being
  // within the limit already, which holds when callers start at 0 and pass back each result.
  if (size > kMaxModelFileBytes - total) return fail(IoError::limit(kPlace, "uncompressed size", kMaxModelFileBytes));
  return total + size;
}

IoResult<> check_ratio(std::string_view name, std::uint64_t size, std::uint64_t compressed_size) {
  // The division drops the fraction: 10,485,760 bytes packed into 50,000 give 209 and are refused,
  // while 52,200 give 200 and pass. The `max` prevents a division by zero for an entry with no
  // packed bytes.
  const std::uint64_t ratio = size / std::max<std::uint64_t>(compressed_size, 1);
  if (size > kRatioFreeBytes && ratio > kMaxRatio) return fail(IoError::suspicious_ratio(name, ratio));
  return {};
}

// Saving

/// Every image of the model, and those of `stand_ins` that it refers to and lacks.
TextureImages images_to_save(const Model& model, const TextureImages& stand_ins) {
  TextureImages images = model.texture_images;
  for (const std::string& name : used_image_keys(model)) {
    const ImageBytes* stand_in = stand_ins.get(name);
    if (stand_in && !images.contains(name)) images.insert(name, *stand_in);
  }
  return images;
}

/// An entry that packs so well that it would be taken for a bomb is left as it is.
void deflate_entry(NewZipEntry& entry) {
  Bytes deflated = deflate_bytes(entry.content);
  // The check serves as a plain yes or no here, and its error is dropped. It is the same one that
  // `ModelArchive::open` applies, so without it a very repetitive document could be saved and then
  // refused on loading. A text of 4,000,000 bytes that deflates to 10,000 has a ratio of 400 and
  // stays unpacked.
  if (check_ratio(entry.name, entry.content.size(), deflated.size())) entry.deflated = std::move(deflated);
}

IoResult<> check_limits(std::span<const NewZipEntry> entries) {
  QM_TRY(check_entry_count(entries.size()));
  std::uint64_t total = 0;
  // The sum is of unpacked sizes, as `ModelArchive::open` counts them.
  for (const NewZipEntry& entry : entries) total = QM_TRY(add_entry_size(total, entry.content.size()));
  return {};
}

// Loading

/// An archive whose directory is within the limits. As no entry yields more than it declares, so is all that is read.
class ModelArchive {
 public:
  using Directory = std::map<std::string, ZipEntry, std::less<>>;

  // The checks run from cheap to costly: the file size before the directory is parsed, the entry
  // count before the map is filled. The sizes are those that the directory declares, so nothing is
  // unpacked here. A caller gets an archive only if every entry has passed.
  static IoResult<ModelArchive> open(ByteView file) {
    QM_TRY(check_file_size(file));
    ModelArchive archive(QM_TRY(map_error(ZipReader::open(file), IoError::container)));
    QM_TRY(check_entry_count(archive.zip_.entries().size()));
    std::uint64_t total = 0;
    for (const ZipEntry& entry : archive.zip_.entries()) {
      // Entries are looked up by name later, so a second one of the same name would be silently
      // hidden if it were not refused.
      if (!archive.directory_.emplace(entry.name, entry).second) {
        return fail(IoError::container("duplicate entry " + entry.name));
      }
      total = QM_TRY(add_entry_size(total, entry.size));
      QM_TRY(check_ratio(entry.name, entry.size, entry.compressed_size));
    }
    return archive;
  }

  const Directory& directory() const { return directory_; }

  IoResult<Bytes> read(const ZipEntry& entry) { return map_error(zip_.read(entry), IoError::container); }

  /// None when the archive has no such entry.
  IoResult<std::optional<Bytes>> read(std::string_view name) {
    const ZipEntry* entry = find(name);
    // A missing entry is a success without a value, and the caller decides what it means: the
    // manifest and the document are required, the thumbnail and the origin are not.
    if (!entry) return std::nullopt;
    return QM_TRY(read(*entry));
  }
  IoResult<std::optional<std::string>> read_text(std::string_view name) {
    const ZipEntry* entry = find(name);
    if (!entry) return std::nullopt;
    return QM_TRY(map_error(zip_.read_text(*entry), IoError::container));
  }
  IoResult<std::optional<MappedText>> read_mapped_text(std::string_view name) {
    const ZipEntry* entry = find(name);
    if (!entry) return std::nullopt;
    return QM_TRY(map_error(zip_.read_mapped_text(*entry), IoError::container));
  }

 private:
  explicit ModelArchive(ZipReader zip) : zip_(std::move(zip)) {}

  const ZipEntry* find(std::string_view name) const {
    // The map's transparent comparison lets a `string_view` be looked up without building a
    // string. The pointer returned leads into `directory_`, which does not change after `open`.
    const auto found = directory_.find(name);
    return found == directory_.end() ? nullptr : &found->second;
  }

  ZipReader zip_;
  Directory directory_;
};

IoResult<Manifest> load_manifest(ModelArchive& archive) {
  const std::optional<std::string> text = QM_TRY(archive.read_text(kManifestEntry));
  if (!text) return fail(IoError::manifest("manifest.json is missing"));
  return read_manifest(*text);
}

IoResult<Model> load_document(ModelArchive& archive) {
  std::optional<MappedText> text = QM_TRY(archive.read_mapped_text(kDocumentEntry));
  if (!text) return fail(IoError::parse(kPlace, "model.json is missing"));
  // The text is handed over for good, because the reader releases it as it goes.
  return read_model_document(std::move(*text));
}

/// Entries whose names could lead out of a folder are passed over.
IoResult<TextureImages> load_textures(ModelArchive& archive) {
  TextureImages textures;
  for (const auto& [entry_name, entry] : archive.directory()) {
    if (!entry_name.starts_with(kTextureFolder)) continue;
    const std::string name = entry_name.substr(kTextureFolder.size());
    // The name is tested without its folder: "textures/oak.png" becomes "oak.png". An entry passed
    // over is not unpacked, but one that fails to unpack fails the whole load.
    if (is_safe_entry_name(name)) textures.insert(name, QM_TRY(archive.read(entry)));
  }
  return textures;
}

/// Gives the model the images that it can hold, and returns the names of those that it then still lacks.
std::vector<std::string> store_textures(Model& model, const TextureImages& textures) {
  // An image that the model does not take is no error. It remains among the loaded assets, and if
  // the model uses its name, the loop below reports it as missing.
  for (const auto& [name, image] : textures) static_cast<void>(insert_texture_image(model, name, image));
  std::vector<std::string> missing;
  for (const std::string& name : used_image_keys(model)) {
    if (!model.texture_images.contains(name)) missing.push_back(name);
  }
  return missing;
}

}  // namespace

IoResult<Bytes> save_model_file(const Model& model, const ModelFileAssets& assets) {
  const std::string manifest = write_manifest();
  const std::string document = QM_TRY(write_model_document(model));
  const TextureImages images = images_to_save(model, assets.textures);

  std::vector<NewZipEntry> entries{{std::string(kManifestEntry), bytes_of(manifest)},
                                   {std::string(kDocumentEntry), bytes_of(document)}};
  if (assets.origin) entries.push_back({std::string(kOriginEntry), bytes_of(*assets.origin)});
  // Marks where the texts end, 2 entries or 3 with an origin. Entries added from here on are not
  // deflated, so a new text entry belongs above this line.
  const std::size_t text_entries = entries.size();
  if (assets.thumbnail) entries.push_back({std::string(kThumbnailEntry), *assets.thumbnail});
  for (const auto& [name, image] : images) {
    // Loading passes over such names, so saving fails here rather than write an image that would
    // be gone when the file is opened again.
    if (!is_safe_entry_name(name)) return fail(IoError::parse(".qmo textures", "invalid texture key " + name));
    entries.push_back({std::string(kTextureFolder) + name, *image});
  }
  // Checked before deflating, so that a model over the limits fails without that work.
  QM_TRY(check_limits(entries));

  for (NewZipEntry& entry : std::span(entries).first(text_entries)) deflate_entry(entry);
  Bytes file = QM_TRY(map_error(write_zip(entries), IoError::container));
  // The earlier check covered contents only; the archive's own headers and entry names add bytes
  // that can still push the file over the limit.
  QM_TRY(check_file_size(file));
  return file;
}

IoResult<LoadedModelFile> load_model_file(ByteView bytes) {
  ModelArchive archive = QM_TRY(ModelArchive::open(bytes));
  LoadedModelFile loaded;
  loaded.manifest = QM_TRY(load_manifest(archive));
  loaded.model = QM_TRY(load_document(archive));
  QM_TRY(repair_and_check_document(loaded.model));
  loaded.assets.thumbnail = QM_TRY(archive.read(kThumbnailEntry));
  loaded.assets.textures = QM_TRY(load_textures(archive));
  loaded.assets.origin = QM_TRY(archive.read_text(kOriginEntry));
  // Needs both the validated model and the loaded textures, so it comes last. The assets keep
  // their own set of textures, including those that the model did not take.
  loaded.missing_textures = store_textures(loaded.model, loaded.assets.textures);
  return loaded;
}

}  // namespace qm
