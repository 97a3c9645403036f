/*
 * Reads a KMZ archive into a single model. All entries are unpacked into memory under normalised
 * names, the KML document is chosen and read for the models it places, and each COLLADA file it
 * names is imported and merged with its placement. Without a usable KML model the first COLLADA
 * entry is taken as it stands. The first model with a location becomes the origin, and the others
 * are set at their distance from it. A model that is missing or cannot be read costs a warning,
 * while an exceeded limit ends the import.
 */
#include "io/kmz/read_kmz.h"

#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "archive/zip_reader.h"
#include "base/number_text.h"
#include "base/numeric.h"
#include "base/overloaded.h"
#include "base/path_text.h"
#include "base/text.h"
#include "dae/read_dae.h"
#include "dae/xml_reader.h"
#include "geom/vec.h"
#include "io/dae/import_dae.h"
#include "io/import/import_mesh.h"
#include "io/import/insert.h"
#include "io/import/names.h"
#include "io/import/textures.h"
#include "io/kmz/kmz_entries.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/texture_images.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "KMZ";
constexpr std::uint64_t kMaxEntries = 10'000;
constexpr std::uint64_t kMaxRatioCheckedSize = 1 << 20;
constexpr std::uint64_t kMaxRatio = 200;
constexpr std::size_t kMaxKmlDepth = 256;
constexpr std::size_t kMaxKmlEvents = 10'000'000;
constexpr std::size_t kMaxGatheredText = 65'536;
constexpr std::size_t kMaxKmlModels = 1'000;
constexpr std::size_t kMaxPlacemarkNameChars = 200;
/// A sphere of 6,371 km.
constexpr double kEarthRadius = 250'826'771.65354332;

// One placed model. The location holds longitude, latitude and altitude, in degrees and metres,
// and the angles are in degrees. `link` is the reference as written in the KML; `entry` is the
// archive name it resolves to, filled in later.
struct KmlModel {
  std::optional<std::array<double, 3>> location;
  std::string name;
  std::string link;
  double heading = 0, tilt = 0, roll = 0;
  std::array<double, 3> scale{1, 1, 1};
  std::string entry;
};

IoResult<KmzEntries> read_entries(ByteView bytes) {
  if (bytes.size() > kMaxImportFileBytes) return fail(IoError::limit(kFormat, "file size", kMaxImportFileBytes));
  ZipReader archive =
      QM_TRY(map_error(ZipReader::open(bytes), [](const std::string& e) { return kmz_archive_error(e); }));
  if (archive.entries().size() > kMaxEntries) return fail(IoError::limit(kFormat, "number of entries", kMaxEntries));
  KmzEntries entries;
  // What may still be unpacked, over all entries together. It is compared before it is reduced, so
  // the subtraction cannot wrap around.
  std::uint64_t budget = kMaxImportFileBytes;
  for (const ZipEntry& entry : archive.entries()) {
    if (entry.name.ends_with('/') || entry.name.ends_with('\\')) continue;
    const std::optional<std::string> name = normalize_archive_path(entry.name);
    const std::string_view shown = name ? std::string_view(*name) : std::string_view(entry.name);
    // Small entries are not held to the ratio, as plain text can shrink a great deal. The division
    // drops the remainder: 2,009,999 bytes from 10,000 give 200 and pass, 2,010,000 give 201 and
    // fail. The lower bound of 1 keeps a compressed size of zero from dividing by zero.
    if (entry.size > kMaxRatioCheckedSize &&
        entry.size / std::max<std::uint64_t>(entry.compressed_size, 1) > kMaxRatio) {
      return fail(IoError::parse(kFormat, fmt::format("entry {} has a suspicious compression ratio", shown)));
    }
    if (entry.size > budget) return fail(IoError::limit(kFormat, "uncompressed size", kMaxImportFileBytes));
    budget -= entry.size;
    Bytes data =
        QM_TRY(map_error(archive.read(entry), [&](const std::string& e) { return kmz_entry_read_error(shown, e); }));
    // The budget was charged with the size in the directory, so the data must have exactly that
    // size.
    if (data.size() != entry.size) {
      return fail(IoError::parse(kFormat, fmt::format("{}: size does not match the directory", shown)));
    }
    // An entry whose name leaves the archive is checked like the others but not kept. Of two
    // entries with the same normalised name the later one wins.
    if (name) entries.insert_or_assign(*name, std::move(data));
  }
  return entries;
}

std::optional<std::string> choose_kml(const KmzEntries& entries) {
  // Only this exact spelling is preferred. Otherwise the first KML in name order at the top level
  // is taken; one inside a folder is not considered.
  if (entries.contains("doc.kml")) return "doc.kml";
  for (const auto& [name, data] : entries) {
    if (name.find('/') == std::string::npos && ends_with_ignoring_ascii_case(name, ".kml")) return name;
  }
  return std::nullopt;
}

/// The models that a KML document places, read from its events: a text counts from the last tag, of any element.
class KmlReader {
 public:
  KmlReader(std::string_view text, std::string context) : text_(text), reader_(text), context_(std::move(context)) {}

  // Reads to the end of the document and hands over the models, which is why it can be called only
  // on a reader that is given up.
  IoResult<std::vector<KmlModel>> run() && {
    for (std::size_t events = 1;; ++events) {
      const DaeResult<XmlEvent> event = reader_.next();
      if (!event) return fail(IoError::parse(context_, fmt_dae_error(event.error())));
      if (event->kind == XmlEventKind::End) {
        // A document cut short between elements would import part of what it places, as if that were all.
        if (!names_.empty()) return fail(IoError::parse(context_, fmt_dae_error(DaeTruncated{open_path()})));
        return std::move(models_);
      }
      QM_TRY(handle(*event));
      if (events >= kMaxKmlEvents) return fail(IoError::limit(kFormat, "KML elements", kMaxKmlEvents));
    }
  }

 private:
  IoResult<> handle(const XmlEvent& event) {
    switch (event.kind) {
      case XmlEventKind::StartTag:
        QM_TRY(start(xml_local_name(event.text)));
        gathered_.clear();
        break;
      case XmlEventKind::EndTag:
        // The element's text is used here, so it may be cleared only afterwards. Clearing at each
        // tag also keeps the text of a child out of its parent's value.
        end();
        gathered_.clear();
        break;
      // An empty tag is neither opened nor closed, so an empty scale or angle leaves the default
      // in place and an empty Model places nothing.
      case XmlEventKind::EmptyTag: gathered_.clear(); break;
      case XmlEventKind::Text:
      case XmlEventKind::CData:
        // Checked before the text is added, so the last piece may go past the limit; later pieces
        // are dropped without an error.
        if (gathered_.size() >= kMaxGatheredText) break;
        if (const std::size_t valid = valid_utf8_length(event.text); valid != event.text.size()) {
          const std::size_t offset = reader_offset(event.text) + valid;
          return fail(IoError::parse(context_, fmt::format("cannot decode input using UTF-8: byte {}", offset)));
        }
        gathered_ += event.text;
        break;
      case XmlEventKind::Reference:
        // An entity that is not known adds nothing.
        if (const std::optional<char32_t> c = xml_reference_char(event.text)) append_char(gathered_, *c);
        break;
      default: break;
    }
    return {};
  }

  std::string open_path() const {
    std::string path;
    for (const std::string_view name : names_) path += fmt::format("/{}", name);
    return path;
  }

  // `part` must be a view into `text_`, because the offset is the distance between the two
  // pointers.
  std::size_t reader_offset(std::string_view part) const {
    return static_cast<std::size_t>(part.data() - text_.data());
  }

  IoResult<> start(std::string_view name) {
    if (name == "Model") {
      // A model that starts drops the one that is open, with all that was read of it.
      open_ = KmlModel{.name = placemark_};
      longitude_ = latitude_ = altitude_ = std::nullopt;
    }
    // Keeps a Placemark without a name from taking over that of the one before.
    if (name == "Placemark") placemark_.clear();
    if (names_.size() > kMaxKmlDepth) return fail(IoError::limit(kFormat, "KML nesting", kMaxKmlDepth));
    names_.push_back(name);
    return {};
  }

  // The gathered text as a number; none if it does not parse or is infinite or not a number. The
  // callers choose what then applies: 1 for a scale, 0 for an angle, nothing for a coordinate.
  std::optional<double> number() const {
    const std::optional<double> value = parse_double(trim(gathered_));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
  }

  void end() {
    const std::string_view name = names_.back();
    // The element is taken off first, so that the last name left is its parent. Elements are
    // recognised by their own name and that of the parent alone, not by the whole path.
    names_.pop_back();
    const std::string_view up = names_.empty() ? std::string_view() : names_.back();
    if (name == "name" && up == "Placemark")
      placemark_ = std::string(first_chars(trim(gathered_), kMaxPlacemarkNameChars));
    if (!open_) return;
    if (name == "href" && (up == "Link" || up == "Url")) open_->link = std::string(trim(gathered_));
    if (up == "Location") {
      if (name == "longitude") longitude_ = number();
      if (name == "latitude") latitude_ = number();
      if (name == "altitude") altitude_ = number();
    }
    if (up == "Scale") {
      if (name == "x") open_->scale[0] = number().value_or(1);
      if (name == "y") open_->scale[1] = number().value_or(1);
      if (name == "z") open_->scale[2] = number().value_or(1);
    }
    if (up == "Orientation") {
      if (name == "heading") open_->heading = number().value_or(0);
      if (name == "tilt") open_->tilt = number().value_or(0);
      if (name == "roll") open_->roll = number().value_or(0);
    }
    if (name == "Model") {
      // Longitude and latitude count only together, since one alone gives no place; a missing
      // altitude is taken as 0.
      if (longitude_ && latitude_) open_->location = std::array{*longitude_, *latitude_, altitude_.value_or(0)};
      // Models beyond the limit are left out, and the rest of the document is still read.
      if (models_.size() < kMaxKmlModels) models_.push_back(std::move(*open_));
      open_.reset();
    }
  }

  std::string_view text_;
  XmlReader reader_;
  std::string context_;
  /// The local names of the open elements.
  std::vector<std::string_view> names_;
  std::string gathered_;
  std::string placemark_;
  // Holds a value only between the start and end tags of a Model; outside of these, links and
  // numbers are ignored.
  std::optional<KmlModel> open_;
  std::optional<double> longitude_, latitude_, altitude_;
  std::vector<KmlModel> models_;
};

IoResult<std::vector<KmlModel>> read_kml(const std::string& entry, const Bytes& bytes) {
  std::string_view text = text_of(bytes);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<KmlModel> models = QM_TRY(KmlReader(text, fmt::format("{} {}", kFormat, entry)).run());
  // Links are resolved from the folder of the KML entry. A model whose link names nothing, or a
  // place outside the archive, is dropped here; whether the entry exists is checked on merging.
  std::erase_if(models, [&](KmlModel& model) {
    const std::optional<std::string> resolved = resolve_kmz_reference(entry, model.link);
    if (resolved) model.entry = *resolved;
    return !resolved;
  });
  return models;
}

std::optional<KmlModel> first_collada(const KmzEntries& entries) {
  for (const auto& [name, data] : entries) {
    if (!ends_with_ignoring_ascii_case(name, ".dae")) continue;
    // For "models/house.dae" the name is "house". Without a slash the search gives the largest
    // index, and adding 1 wraps it to 0, so the whole name is used.
    std::string file = name.substr(name.rfind('/') + 1);
    if (const std::size_t dot = file.rfind('.'); dot != std::string::npos) file.erase(dot);
    return KmlModel{.name = file, .entry = name};
  }
  return std::nullopt;
}

// Allows negative scales, which mirror, but none so near zero that the model would collapse. An
// angle that is not a number fails as well, because the comparison is then false.
bool placement_is_sound(const KmlModel& model) {
  const auto in_range = [](double scale) {
    return std::isfinite(scale) && std::abs(scale) >= 1e-6 && std::abs(scale) <= 1e6;
  };
  return std::ranges::all_of(model.scale, in_range) &&
         std::ranges::all_of(std::array{model.heading, model.tilt, model.roll},
                             [](double a) { return std::abs(a) <= 1e6; });
}

class KmzImport {
 public:
  KmzImport(const KmzEntries& entries, const ImportOptions& options) : entries_(entries), options_(options) {}

  IoResult<ImportResult> run(std::vector<KmlModel> models) && {
    // Points into `models`, which must not be changed while the merging goes on.
    const KmlModel* reference = nullptr;
    for (const KmlModel& model : models) {
      if (model.location) {
        reference = &model;
        break;
      }
    }
    std::size_t merged = 0;
    for (const KmlModel& model : models) {
      // A model that was left out with a warning gives false and the loop goes on; only an error
      // leaves it.
      if (QM_TRY(merge(model, reference, models.size()))) ++merged;
    }
    if (merged == 0) return fail(IoError::nothing_to_import(kFormat));
    if (reference) {
      const auto [lon0, lat0, alt0] = *reference->location;
      // Coordinates off the globe are not stored as the model's location, though the distances
      // between models were still reckoned from them.
      if (std::abs(lon0) <= 180 && std::abs(lat0) <= 90) {
        GeoLocation& location = result_.model.rendering.location;
        location.latitude = lat0;
        location.longitude = lon0;
        location.north_angle = 0;
        location.name = models.front().name;
        location.is_set = true;
      }
    }
    result_.images = used_texture_images(result_.model);
    return finish_import(std::move(result_), {}, options_, kFormat, kFormat);
  }

 private:
  /// Each entry is read once, however many placemarks place it.
  IoResult<const IoResult<ImportResult>*> imported(const std::string& entry) {
    // The pointer stays good as more entries are added, because an unordered map does not move its
    // elements. A failed import is kept too, so it is not repeated for the next placemark.
    if (const auto known = imports_.find(entry); known != imports_.end()) return &known->second;
    // The entry must exist; `merge` checks that before it calls.
    const Bytes& bytes = entries_.find(entry)->second;
    const FileAccess access = [&](std::string_view reference) {
      return read_kmz_reference(entry, entries_, reference);
    };
    IoResult<ImportResult> result = read_dae_file(bytes, access, {.merge_coplanar = options_.merge_coplanar});
    // Done for each file by itself, while its image names still refer to its own images and before
    // they meet those of other files.
    if (result) attach_import_textures(*result);
    return &imports_.emplace(entry, std::move(result)).first->second;
  }

  static Mat4 placement(const KmlModel& model, const Vec3& offset) {
    const auto rotation = [](const Vec3& axis, double degrees) {
      return mat4_rotation(axis, to_radians(degrees)).value_or(Mat4{});
    };
    // The product acts from right to left: scale, roll about Y, tilt about X, heading about Z and
    // last the move. The heading is negated because KML counts it clockwise from north.
    return mat4_translation(offset) * rotation({0, 0, 1}, -model.heading) * rotation({1, 0, 0}, model.tilt) *
           rotation({0, 1, 0}, model.roll) * mat4_scale({model.scale[0], model.scale[1], model.scale[2]});
  }

  IoResult<bool> merge(const KmlModel& model, const KmlModel* reference, std::size_t count) {
    if (!entries_.contains(model.entry)) {
      result_.warnings.push_back(fmt::format("{} is not in the archive", first_chars(model.entry, 120)));
      return false;
    }
    const IoResult<ImportResult>& file = *QM_TRY(imported(model.entry));
    if (!file) {
      result_.warnings.push_back(fmt::format("{}: {}", model.entry, file.error().message()));
      return false;
    }
    for (const std::string& warning : file->warnings) result_.warnings.push_back(warning);
    // Added for every placement, even of a file already read, because each one is merged again.
    // The sum stops at the largest value instead of wrapping, so the check below holds.
    primitives_ = saturating_add(primitives_, primitive_count(file->model));
    if (primitives_ > kMaxDaePrimitives) return fail(IoError::limit(kFormat, "primitives", kMaxDaePrimitives));

    Vec3 offset;
    if (model.location && reference) {
      const auto [lon, lat, alt] = *model.location;
      const auto [lon0, lat0, alt0] = *reference->location;
      // Treats the surroundings of the reference as flat, in inches, with X to the east and Y to
      // the north. A latitude 0.001 degrees higher lies about 4,378 inches north; the same step in
      // longitude is half as long at 60 degrees, where the cosine is 0.5.
      offset = {to_radians(lon - lon0) * std::cos(to_radians(lat0)) * kEarthRadius,
                to_radians(lat - lat0) * kEarthRadius, (alt - alt0) * kInchesPerMeter};
    }
    const Mat4 transform = placement(model, offset);
    const std::string name = clean_import_name(model.name, "Model");
    const Owner root = Owner::root();
    // The geometry still comes in, at the origin and unscaled, and counts as merged. The matrix is
    // tested too, since finite parts can have a product or an offset that is not.
    if (!placement_is_sound(model) || !mat4_is_finite(transform)) {
      result_.warnings.push_back(fmt::format("{}: invalid scale or orientation ignored", model.entry));
      QM_TRY(import_into_model(result_.model, file->model, root, name, result_.warnings));
      return true;
    }
    // A lone model that needs no moving goes in without a name or a transform of its own.
    if (count == 1 && transform == Mat4{}) {
      QM_TRY(import_into_model(result_.model, file->model, root, std::nullopt, result_.warnings));
      return true;
    }
    const std::optional<InstanceId> instance =
        QM_TRY(import_into_model(result_.model, file->model, root, name, result_.warnings));
    // The transform is set after the import, on the instance that was made; if there is none,
    // nothing has to be placed.
    if (instance) QM_TRY(in_file(kFormat, instance_mut(result_.model, root, *instance)))->transform = transform;
    return true;
  }

  static std::uint64_t primitive_count(const Model& model) {
    std::uint64_t count = 0;
    for_each_container(
        model, [&](Owner, const Entities& entities) { count += entities.faces.size() + entities.edges.size(); });
    return count;
  }

  // Held by reference, like the options, so both must outlive the import.
  const KmzEntries& entries_;
  const ImportOptions& options_;
  ImportResult result_;
  std::unordered_map<std::string, IoResult<ImportResult>> imports_;
  std::uint64_t primitives_ = 0;
};

}  // namespace

IoResult<ImportResult> read_kmz(ByteView bytes, const ImportOptions& options) {
  const KmzEntries entries = QM_TRY(read_entries(bytes));
  std::vector<KmlModel> models;
  // A KML that places no usable model leaves the list empty and so leads to the same fallback as
  // an archive without a KML. If it does list models but none can be merged, the fallback is not
  // tried.
  if (const std::optional<std::string> kml = choose_kml(entries)) models = QM_TRY(read_kml(*kml, entries.at(*kml)));
  if (models.empty()) {
    std::optional<KmlModel> fallback = first_collada(entries);
    if (!fallback) return fail(IoError::nothing_to_import("KMZ (no COLLADA model)"));
    models.push_back(std::move(*fallback));
  }
  return KmzImport(entries, options).run(std::move(models));
}

}  // namespace qm
