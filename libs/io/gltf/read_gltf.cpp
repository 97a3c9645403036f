/*
 * Turns the bytes of a glTF file, text or GLB, into an imported model. The JSON is parsed first,
 * then version and required extensions are checked before any data is loaded. The steps share one
 * GltfDocument and depend on their order: buffers come before textures, since an image may lie in
 * a buffer view, and textures before the scene, whose materials look up image names. Damage to the
 * structure ends the import with an error, while a buffer file or image that cannot be had gives a
 * warning and the import goes on.
 */
#include "io/gltf/read_gltf.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/text.h"
#include "dae/percent_coding.h"
#include "io/gltf/accessor.h"
#include "io/gltf/container.h"
#include "io/gltf/document.h"
#include "io/gltf/read_nodes.h"
#include "io/import/byte_budget.h"
#include "json/json.h"

namespace qm {
namespace {

constexpr std::string_view kDataScheme = "data:";
constexpr std::size_t kQuotedUriChars = 80;
constexpr std::size_t kQuotedVersionChars = 16;
constexpr std::size_t kQuotedNameChars = 80;

struct DataUri {
  std::string_view media_type;
  Bytes bytes;
};

// Expects a uri that starts with the data scheme, as the prefix is cut off unchecked. For
// "data:image/png;base64,AAAA" the comma is then at 16, and taking off the 7 characters of the
// encoding leaves the 9 of "image/png" as media type. The media type views into the uri and must
// not outlive its text.
IoResult<DataUri> decode_data_uri(std::string_view uri) {
  constexpr std::string_view kEncoding = ";base64";
  uri.remove_prefix(kDataScheme.size());
  const std::size_t comma = uri.find(',');
  if (comma == uri.npos) return gltf_error("malformed data URI");
  if (!uri.substr(0, comma).ends_with(kEncoding)) return gltf_error("only base64 data URIs are supported");
  std::optional<Bytes> bytes = base64_decode(uri.substr(comma + 1));
  if (!bytes) return gltf_error("invalid base64 in a data URI");
  return DataUri{uri.substr(0, comma - kEncoding.size()), *std::move(bytes)};
}

// Fills document.buffers in the order of the file's records. A bad data URI, a buffer shorter than
// declared or a spent budget fails the import.
IoResult<> read_buffers(GltfDocument& document, std::optional<ByteView> binary_chunk, const FileAccess& access) {
  const GltfValue records = QM_TRY(document.root.array_field("buffers"));
  ByteBudget budget(kGltfImport, "buffers");
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The slot is made before anything is loaded and stays empty on failure, so that positions in
    // the list keep matching the file's buffer indices.
    std::optional<Bytes>& buffer = document.buffers.emplace_back();
    const std::optional<std::string_view> uri = records.element(i)["uri"].text();
    if (!uri) {
      // Only the first buffer may stand for the GLB's binary chunk. Another buffer without a uri
      // stays empty.
      if (i == 0 && binary_chunk) buffer.emplace(binary_chunk->begin(), binary_chunk->end());
    } else if (uri->starts_with(kDataScheme)) {
      buffer = QM_TRY(decode_data_uri(*uri)).bytes;
    } else if (!(buffer = access(percent_decode(*uri)))) {
      document.warn(fmt::format("buffer {} not found", first_chars(*uri, kQuotedUriChars)));
    }
    if (!buffer) continue;
    QM_TRY(budget.spend(buffer->size()));
    // A missing byteLength compares as less than any size and so passes. A buffer longer than
    // declared passes too, as a binary chunk may end in padding.
    if (records.element(i)["byteLength"].index() > buffer->size()) {
      return gltf_error(fmt::format("buffer {} is shorter than its byteLength", i));
    }
  }
  return {};
}

struct NamedImage {
  std::string name;
  Bytes bytes;
};

// A name that is blank after trimming counts as none. Image 3 of type "image/jpeg" then becomes
// "image3.jpg", and an unknown type gets "bin".
std::string embedded_image_name(GltfValue record, std::size_t index, std::string_view media_type) {
  if (const std::string_view name = record["name"].text().value_or(""); !trim(name).empty()) return std::string(name);
  const std::string_view extension = media_type == "image/png"    ? "png"
                                     : media_type == "image/jpeg" ? "jpg"
                                     : media_type == "image/webp" ? "webp"
                                                                  : "bin";
  return fmt::format("image{}.{}", index, extension);
}

/// None, with a warning, when the image cannot be had.
IoResult<std::optional<NamedImage>> read_image(GltfDocument& document, GltfValue record, std::size_t index,
                                               const FileAccess& access) {
  // A bufferView takes precedence over a uri when the record has both.
  const std::optional<std::string_view> uri = record["uri"].text();
  if (const std::optional<std::uint64_t> view = record["bufferView"].index()) {
    // An error here, from looking up the view, ends the import. A view that is found but yields no
    // bytes falls through to the warning at the end.
    QM_TRY(find_buffer_view(document, *view));
    const std::string name = embedded_image_name(record, index, record["mimeType"].text().value_or("image/png"));
    if (const auto bytes = buffer_view_bytes(document, *view)) return NamedImage{name, {bytes->begin(), bytes->end()}};
  } else if (uri && uri->starts_with(kDataScheme)) {
    // Unlike for a buffer, a bad data URI here costs just this image, so the error becomes a
    // warning.
    IoResult<DataUri> data = decode_data_uri(*uri);
    if (data) return NamedImage{embedded_image_name(record, index, data->media_type), std::move(data->bytes)};
    document.warn(fmt::format("image {}: {}", index, data.error().message()));
    return std::nullopt;
  } else if (uri) {
    const std::string path = percent_decode(*uri);
    if (std::optional<Bytes> bytes = access(path)) return NamedImage{path, *std::move(bytes)};
  }
  document.warn(fmt::format("image {} is missing", index));
  return std::nullopt;
}

// Stores the images under unique names, then maps each texture that has a loaded image to that
// image's name. Materials refer to textures, not to images, hence the second step.
IoResult<> read_textures(GltfDocument& document, const FileAccess& access) {
  TextureImages& stored = document.result.images;
  const GltfValue images = QM_TRY(document.root.array_field("images"));
  ByteBudget budget(kGltfImport, "images");
  std::map<std::uint64_t, std::string> names;
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::optional<NamedImage> image = QM_TRY(read_image(document, images.element(i), i, access));
    // The index stays out of names, so textures of this image get no entry below and their
    // materials do without it.
    if (!image) continue;
    QM_TRY(budget.spend(image->bytes.size()));
    // The reference is to the map's entry, so a rename in the loop also reaches the textures. If
    // image 1 is called "wood" and other bytes are stored under that name, it becomes "1-wood",
    // and "1-1-wood" if that is taken by other bytes too. Equal bytes under an equal name share
    // it.
    std::string& name = names[i] = image->name;
    while (stored.contains(name) && *stored.at(name) != image->bytes) name = fmt::format("{}-{}", i, name);
    stored.insert(name, std::move(image->bytes));
  }

  const GltfValue textures = QM_TRY(document.root.array_field("textures"));
  for (std::size_t i = 0; i < textures.size(); ++i) {
    const std::optional<std::uint64_t> source = textures.element(i)["source"].index();
    if (source && names.contains(*source)) document.texture_images[i] = names.at(*source);
  }
  return {};
}

IoResult<> check_version(GltfValue root) {
  if (!root.is_object()) return gltf_error("the document is not a JSON object");
  const std::string_view version = root["asset"]["version"].text().value_or("");
  // Any minor version of 2 passes, such as "2.1". A missing version reads as empty text and is
  // refused.
  if (version.starts_with('2')) return {};
  return gltf_error(
      fmt::format("glTF version {} is not supported (2.0 is)", first_chars(version, kQuotedVersionChars)));
}

/// Refuses a file that needs an extension to hold the data of its meshes, as compressed primitives or buffer views do:
/// the reader knows none, and without it every position would read as the origin.
IoResult<> check_mesh_extensions(GltfValue root) {
  const GltfValue required = QM_TRY(root.array_field("extensionsRequired"));
  const GltfValue meshes = QM_TRY(root.array_field("meshes"));
  const GltfValue views = QM_TRY(root.array_field("bufferViews"));
  for (std::size_t i = 0; i < required.size(); ++i) {
    const std::optional<std::string_view> name = required.element(i).text();
    if (!name) continue;
    // Being required is not enough for a refusal: the extension must appear on a buffer view or a
    // primitive. One that is found on materials alone does not stop the import.
    const auto carries = [&](GltfValue record) { return record["extensions"][*name].exists(); };
    bool carried = false;
    for (std::size_t view = 0; view < views.size() && !carried; ++view) carried = carries(views.element(view));
    for (std::size_t mesh = 0; mesh < meshes.size() && !carried; ++mesh) {
      const GltfValue primitives = meshes.element(mesh)["primitives"];
      for (std::size_t p = 0; p < primitives.size() && !carried; ++p) carried = carries(primitives.element(p));
    }
    if (carried) {
      return gltf_error(fmt::format("meshes compressed with {} (not supported)", first_chars(*name, kQuotedNameChars)));
    }
  }
  return {};
}

IoResult<GlbChunks> chunks_of(ByteView bytes) {
  if (bytes.size() > kMaxImportFileBytes) return fail(IoError::limit(kGltfImport, "file size", kMaxImportFileBytes));
  if (is_glb(bytes)) return split_glb(bytes);
  // A text file is JSON as a whole, so its full size is held to the JSON limit, which comes on top
  // of the file limit above.
  if (bytes.size() > kMaxGltfJsonBytes) return fail(IoError::limit(kGltfImport, "JSON size", kMaxGltfJsonBytes));
  return GlbChunks{text_of(bytes), std::nullopt};
}

}  // namespace

IoResult<ImportResult> read_gltf(ByteView bytes, const FileAccess& access, const ImportOptions& options) {
  const GlbChunks chunks = QM_TRY(chunks_of(bytes));
  const Result<Json, json::Error> parsed = json::parse(chunks.json);
  if (!parsed) {
    const std::string reason = "JSON: " + parsed.error().text();
    // Bytes marked as GLB are surely meant as glTF, so there the JSON error stands by itself.
    // Other text may be of another format, and the message says so.
    return gltf_error(is_glb(bytes) ? reason : fmt::format("not glTF ({})", reason));
  }
  GltfDocument document{GltfValue(*parsed)};
  QM_TRY(check_version(document.root));
  QM_TRY(check_mesh_extensions(document.root));
  QM_TRY(read_buffers(document, chunks.binary, access));
  QM_TRY(read_textures(document, access));
  QM_TRY(import_gltf_scene(document));
  return finish_import(std::move(document.result), document.counters, options, kGltfImport, kGltfImport);
}

}  // namespace qm
