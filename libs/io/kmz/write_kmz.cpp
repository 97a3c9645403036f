/*
 * Builds an archive in memory from a KML text, a COLLADA text and the model's image files. The
 * images are gathered first from a private copy of the model, and the same copy is then exported
 * as COLLADA, so both steps work on one state. A single entry path names the COLLADA file in the
 * archive and in the KML link, which keeps the two in step.
 */
#include "io/kmz/write_kmz.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "archive/zip_writer.h"
#include "base/number_text.h"
#include "base/text.h"
#include "io/dae/export_dae.h"
#include "io/kmz/kmz_entries.h"
#include "io/texture_export.h"

namespace qm {
namespace {

constexpr std::size_t kMaxStemChars = 64;

/// An entry name made of letters, digits, "-", "." and "_", a "_" for each other character.
std::string archive_name_chars(std::string_view text, std::size_t count) {
  std::string out;
  // The limit counts characters taken from the front of the text, and each adds one byte, so the
  // result never exceeds `count` bytes.
  for (std::size_t n = 0; n < count && !text.empty(); ++n) {
    const char32_t c = take_char(text);
    const bool kept = is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_';
    // The cast loses nothing, because a kept character is plain ASCII; "Barn 2" becomes "Barn_2".
    out += kept ? static_cast<char>(c) : '_';
  }
  return out;
}

std::string model_stem(std::string_view name) {
  std::string stem = archive_name_chars(name, kMaxStemChars);
  // An empty stem also ends up here, as do "__" and "..", so the entry always has a usable file
  // name; a lone "-" stays.
  if (stem.find_first_not_of("_.") == std::string::npos) stem = "model";
  return stem;
}

std::string kml_document(const Model& model, std::string_view name, std::string_view entry) {
  const GeoLocation& location = model.rendering.location;
  double longitude = 0;
  double latitude = 0;
  double heading = 0;
  // Latitude and longitude count only as a pair: if one is not finite, all three values stay 0. A
  // bad north angle alone costs just the heading.
  if (location.is_set && std::isfinite(location.latitude) && std::isfinite(location.longitude)) {
    longitude = location.longitude;
    latitude = location.latitude;
    // The sign flips between the two conventions: a north angle of 30 is written as a heading of
    // -30.
    heading = std::isfinite(location.north_angle) ? -location.north_angle : 0;
  }
  // The arguments fill the braces by position, with longitude before latitude.
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
      "  <Placemark>\n"
      "    <name>{}</name>\n"
      "    <Model id=\"model\">\n"
      "      <altitudeMode>relativeToGround</altitudeMode>\n"
      "      <Location><longitude>{}</longitude><latitude>{}</latitude><altitude>0</altitude></Location>\n"
      "      <Orientation><heading>{}</heading><tilt>0</tilt><roll>0</roll></Orientation>\n"
      "      <Scale><x>1</x><y>1</y><z>1</z></Scale>\n"
      "      <Link><href>{}</href></Link>\n"
      "    </Model>\n"
      "  </Placemark>\n"
      "</kml>\n",
      escape_kml_text(name), number_text(longitude), number_text(latitude), number_text(heading),
      escape_kml_text(entry));
}

}  // namespace

IoResult<Bytes> write_kmz(const Model& model, std::string_view name, Visibility visibility) {
  Model named = model;
  const std::vector<ExportFile> images = texture_export_files(named);
  const std::string collada = QM_TRY(export_dae(named, visibility));
  const std::string entry = fmt::format("models/{}.dae", model_stem(name));
  const std::string kml = kml_document(model, name, entry);

  std::vector<NewZipEntry> entries;
  const auto add = [&](std::string name, ByteView content) {
    entries.push_back({std::move(name), content, deflate_bytes(content)});
  };
  add("doc.kml", bytes_of(kml));
  add(entry, bytes_of(collada));
  for (const ExportFile& image : images) add(fmt::format("models/{}", image.name), image.bytes);
  return map_error(write_zip(entries), [](const std::string& error) { return kmz_archive_error(error); });
}

}  // namespace qm
