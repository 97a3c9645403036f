#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "io/export_file.h"
#include "io/kmz/kmz_entries.h"
#include "io/tests/importing.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

struct Entry {
  std::string name;
  std::string text;
  bool deflate = true;
};

Bytes archive_of(const std::vector<Entry>& entries) {
  std::vector<Bytes> contents;
  for (const Entry& entry : entries) contents.push_back(to_bytes(entry.text));
  std::vector<NewZipEntry> zip;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    zip.push_back(
        {entries[i].name, contents[i], entries[i].deflate ? std::optional(deflate_bytes(contents[i])) : std::nullopt});
  }
  return write_zip(zip).value();
}

std::string kml(std::string_view placemarks) {
  return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>{}</Document></kml>)",
                     placemarks);
}

std::string placemark(std::string_view name, std::string_view link, std::string_view more = "") {
  return fmt::format("<Placemark><name>{}</name><Model>{}<Link><href>{}</href></Link></Model></Placemark>", name, more,
                     link);
}

std::string located(double longitude, double latitude) {
  return fmt::format("<Location><longitude>{}</longitude><latitude>{}</latitude></Location>", longitude, latitude);
}

/// A box of 10 by 10 by 10 inches, as COLLADA.
std::string box_dae() {
  Model model;
  add_box(model.root, {}, {10, 10, 10});
  return std::string(text_of(export_file(model, "x.dae").value().at(0).bytes));
}

IoResult<ImportResult> read(const Bytes& archive) { return import_file(archive, "a.kmz"); }

struct StoredEntry {
  std::string name;
  Bytes bytes;
};

/// The entries in the order the archive stores them.
std::vector<StoredEntry> entries_of(const Bytes& archive) {
  ZipReader reader = ZipReader::open(archive).value();
  std::vector<StoredEntry> entries;
  for (const ZipEntry& entry : reader.entries()) entries.push_back({entry.name, reader.read(entry).value()});
  return entries;
}

std::vector<std::string> names_of(const std::vector<StoredEntry>& entries) {
  std::vector<std::string> names;
  for (const StoredEntry& entry : entries) names.push_back(entry.name);
  return names;
}

TEST(KmzWriter, PlacesTheModelAtItsLocation) {
  Model model = wall_and_lamps();
  model.rendering.location = {.latitude = 51.5, .longitude = 4.35, .north_angle = 12.5, .is_set = true};
  const Bytes archive = export_file(model, "x.kmz", {.name = "Tuin & terras"}).value().at(0).bytes;
  const auto entries = entries_of(archive);
  // The writer's order: the document, the model, then the images.
  ASSERT_THAT(names_of(entries), ElementsAre("doc.kml", "models/Tuin___terras.dae", "models/brick.png"));
  const std::string document(text_of(entries[0].bytes));
  EXPECT_THAT(document, HasSubstr("    <name>Tuin &amp; terras</name>\n"));
  EXPECT_THAT(document, HasSubstr("<Location><longitude>4.35</longitude><latitude>51.5</latitude>"));
  EXPECT_THAT(document, HasSubstr("<Orientation><heading>-12.5</heading>"));
  EXPECT_THAT(document, HasSubstr("<Link><href>models/Tuin___terras.dae</href></Link>"));

  const ImportResult back = sound_import(text_of(archive), "a.kmz");
  EXPECT_EQ(back.model.rendering.location.latitude, 51.5);
  EXPECT_EQ(back.model.rendering.location.longitude, 4.35);
  EXPECT_TRUE(back.model.rendering.location.is_set);
  EXPECT_TRUE(material_named(back.model, "Brick").texture);
  EXPECT_FALSE(back.images.empty());
}

TEST(KmzWriter, StemsKeepTheirDotsAndUnderscores) {
  const std::pair<std::string_view, std::string_view> stems[]{
      {"..", "model"}, {"__", "model"}, {"", "model"}, {"_a_", "_a_"}, {"Maison été", "Maison__t_"}};
  for (const auto& [name, stem] : stems) {
    const auto entries = entries_of(export_file(Model{}, "x.kmz", {.name = std::string(name)}).value().at(0).bytes);
    EXPECT_THAT(names_of(entries), ElementsAre("doc.kml", fmt::format("models/{}.dae", stem))) << name;
  }
}

TEST(KmzReader, PlacemarksPlaceTheirModelsAroundTheFirst) {
  const std::string house = box_dae();
  const Model alone =
      sound_import(
          text_of(archive_of({{"doc.kml", kml(placemark("House", "models/house.dae"))}, {"models/house.dae", house}})),
          "a.kmz")
          .model;
  EXPECT_EQ(alone.root.faces.size(), 6);
  EXPECT_FALSE(alone.rendering.location.is_set);
  // A model that starts inside another drops it, and none of its location comes along.
  const std::string nested = kml("<Placemark><Model>" + located(4, 51) +
                                 "<Model><Link><href>house.dae</href></Link></Model></Model></Placemark>");
  EXPECT_FALSE(sound_import(text_of(archive_of({{"doc.kml", nested}, {"house.dae", house}})), "a.kmz")
                   .model.rendering.location.is_set);

  const std::string two = kml(placemark("House", "models/my%20house.dae", located(4, 51)) +
                              placemark("Shed", "models/my%20house.dae",
                                        located(4, 51.001) + "<Orientation><heading>90</heading>"
                                                             "</Orientation>"));
  const ImportResult placed =
      sound_import(text_of(archive_of({{"doc.kml", two}, {"models/my house.dae", house}})), "a.kmz");
  const Model& model = placed.model;
  EXPECT_EQ(model.rendering.location.latitude, 51);
  EXPECT_EQ(model.rendering.location.name, "House");
  ASSERT_EQ(model.root.instances.size(), 2);
  std::vector<Mat4> transforms;
  for (const auto& [id, instance] : model.root.instances) transforms.push_back(instance.transform);
  const double north = 0.001 * std::numbers::pi / 180 * 250'826'771.65354332;
  EXPECT_NEAR(transforms[1].translation().y, north, 1e-6);
  // Turned clockwise seen from above: +x goes to -y.
  EXPECT_NEAR(mat4_transform_vector(transforms[1], {1, 0, 0}).y, -1, 1e-12);
}

TEST(KmzReader, FallsBackToTheFirstColladaFileAndWarnsOfWhatItLeavesOut) {
  const std::string house = box_dae();
  const ImportResult fallback = sound_import(text_of(archive_of({{"a.dae", house}, {"B.DAE", house}})), "a.kmz");
  EXPECT_EQ(fallback.model.root.faces.size(), 6);

  const std::string doc = kml(placemark("Big", "house.dae", "<Scale><x>0</x></Scale>") + placemark("Lost", "gone.dae"));
  const ImportResult warned = sound_import(text_of(archive_of({{"doc.kml", doc}, {"house.dae", house}})), "a.kmz");
  EXPECT_THAT(warned.warnings,
              ElementsAre("house.dae: invalid scale or orientation ignored", "gone.dae is not in the archive"));
}

TEST(KmzReader, RefusesWhatIsNoArchiveOfAModel) {
  std::string deep;
  for (int i = 0; i < 258; ++i) deep += "<a>";
  for (int i = 0; i < 258; ++i) deep += "</a>";
  std::string bomb(2 << 20, 'x');
  const struct {
    Bytes archive;
    std::string error;
  } cases[]{
      {to_bytes("not a zip"), "KMZ: archive: "},
      {archive_of({{"a.png", "png"}}), "KMZ (no COLLADA model): nothing to import"},
      {archive_of({{"doc.kml", deep}}), "KMZ: KML nesting exceeds the limit of 256"},
      {archive_of({{"doc.kml", kml("")}, {"x.dae", bomb}}), "KMZ: entry x.dae has a suspicious compression ratio"},
      {archive_of({{"doc.kml", kml(placemark("x", "x.dae"))}, {"x.dae", "<x/>"}}), "KMZ: nothing to import"},
      {archive_of({{"doc.kml", "<kml><Document>" + placemark("x", "x.dae", located(4, 51))}, {"x.dae", box_dae()}}),
       "KMZ doc.kml: document is truncated: /kml/Document is not closed"},
      {archive_of({{"doc.kml", "<kml><Document><Placemark><Model><Link><href>x.d"}, {"x.dae", box_dae()}}),
       "KMZ doc.kml: document is truncated: /kml/Document/Placemark/Model/Link/href is not closed"},
  };
  for (const auto& [archive, error] : cases) EXPECT_THAT(failure_text(read(archive)), testing::StartsWith(error));
}

TEST(KmzReader, ReadsTheDocumentAsAStreamOfTags) {
  // Each document places the house at a location, which only a model read from it gives: the fallback to the
  // archive's first COLLADA file has none.
  const std::string at = located(4, 51);
  const std::string link = "<Link><href>house.dae</href></Link>";
  const std::string long_href = "<Link><href>house.dae" + std::string(65'536 - 9, ' ') + "<!---->junk</href></Link>";
  const struct {
    std::string what;
    std::string document;
    std::string name;
  } cases[]{
      {"a text counts from the last tag",
       kml("<Placemark><name>Old<i>x</i>House</name><Model>" + at +
           "<Link><href>wrong/<b/>house.dae</href></Link></Model></Placemark>"),
       "House"},
      {"an empty link leaves the link read before",
       kml("<Placemark><name>House</name><Model>" + at +
           "<Link><href>house.dae</href><href/></Link></Model></Placemark>"),
       "House"},
      {"an empty longitude leaves the one read before",
       kml("<Placemark><name>House</name><Model><Location><longitude>4</longitude><latitude>51</latitude>"
           "<longitude/></Location>" +
           link + "</Model></Placemark>"),
       "House"},
      {"an empty model opens none",
       kml("<Placemark><name>House</name><Model>" + at + "<Model/>" + link + "</Model></Placemark>"), "House"},
      {"text past 65,536 bytes is dropped",
       kml("<Placemark><name>House</name><Model>" + at + long_href + "</Model></Placemark>"), "House"},
      {"what follows the root is read", kml("") + placemark("House", "house.dae", at), "House"},
  };
  const std::string house = box_dae();
  for (const auto& [what, document, name] : cases) {
    const IoResult<ImportResult> imported = read(archive_of({{"doc.kml", document}, {"house.dae", house}}));
    EXPECT_TRUE(imported && imported->model.rendering.location.is_set) << what << ": " << failure_text(imported);
    if (imported) {
      EXPECT_EQ(imported->model.rendering.location.name, name) << what;
    }
  }

  // Texts, references and comments count as well as elements: 3,333,334 elements of three events each.
  std::string many = "<kml>";
  for (int i = 0; i < 3'333'334; ++i) many += "<a>x</a>";
  EXPECT_EQ(failure_text(read(archive_of({{"doc.kml", many + "</kml>", false}, {"house.dae", house}}))),
            "KMZ: KML elements exceeds the limit of 10000000");
}

TEST(KmzEntries, PathsAndReferencesStayInsideTheArchive) {
  const std::pair<std::string_view, std::optional<std::string>> paths[]{
      {"models\\Oak\\Leaf.png", "models/Oak/Leaf.png"},
      {"./models//a.png", "models/a.png"},
      {"/models/a.dae", "models/a.dae"},
      {"models/x/../../a.png", "a.png"},
      {"../a.png", std::nullopt},
      {"a/..", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [path, normal] : paths) EXPECT_EQ(normalize_archive_path(path), normal) << path;
  const std::pair<std::string_view, std::optional<std::string>> references[]{
      {"bark.jpg", "models/bark.jpg"},
      {"tex/bark%20dark.jpg", "models/tex/bark dark.jpg"},
      {"../images/bark.jpg", "images/bark.jpg"},
      {"../../bark.jpg", std::nullopt},
      {"file:///images/bark.jpg", "images/bark.jpg"},
      {"", "models"}};
  for (const auto& [reference, entry] : references) {
    EXPECT_EQ(resolve_kmz_reference("models/tree.dae", reference), entry) << reference;
  }
  EXPECT_EQ(escape_kml_text("a&'<b>\t\u0085é"), "a&amp;&apos;&lt;b&gt;é");
  // A broken sequence becomes U+FFFD, and the two characters that XML cannot hold go.
  EXPECT_EQ(escape_kml_text("\xFF"
                            "e\uFFFE\uFFFF"),
            "\uFFFDe");
}

}  // namespace
}  // namespace qm
