#include <string>

#include <fmt/format.h>

#include "base/tests/fixtures/temp_folder.h"
#include "io/export_file.h"
#include "io/tests/importing.h"
#include "io/tests/peer_programs.h"

// Other programs read the KMZ archives we write, and we read theirs.
namespace qm {
namespace {

using testing::HasSubstr;

TEST(KmzPeers, UnzipAndGdalReadOurArchive) {
  TempFolder folder;
  Model model = wall_and_lamps();
  model.rendering.location = {.latitude = 51.5, .longitude = 4.35, .is_set = true};
  folder.write("ours.kmz", text_of(export_file(model, "x.kmz", {.name = "Garden"}).value().at(0).bytes));
  EXPECT_THAT(run_in(folder, "unzip -t ours.kmz"), HasSubstr("No errors detected"));
  const std::string listing = run_in(folder, "zipinfo ours.kmz");
  EXPECT_THAT(listing, testing::ContainsRegex("-rw-r--r-- .* defN 80-Jan-01 00:00 doc.kml"));
  EXPECT_THAT(listing, testing::ContainsRegex("-rw-r--r-- .* defN 80-Jan-01 00:00 models/Garden.dae"));
  EXPECT_THAT(listing, testing::ContainsRegex("-rw-r--r-- .* defN 80-Jan-01 00:00 models/brick.png"));
  EXPECT_THAT(run_in(folder, "ogrinfo -al -q ours.kmz"), HasSubstr("Name (String) = Garden"));
  // GDAL gives a placemark's model no geometry, so its location is read back with libxml2.
  EXPECT_EQ(
      run_in(folder,
             "unzip -p ours.kmz doc.kml | xmllint --xpath "
             "'concat(//*[local-name()=\"Placemark\"]/*[local-name()=\"Model\"]/*[local-name()=\"Location\"]/"
             "*[local-name()=\"longitude\"], \" \", //*[local-name()=\"Location\"]/*[local-name()=\"latitude\"])' -"),
      "4.35 51.5\n");
}

TEST(KmzPeers, AnArchiveOfPointsHasNoModelToImport) {
  TempFolder folder;
  folder.write("points.csv", "WKT,name\n\"POINT (4.35 51.5)\",Tree\n");
  run_in(folder, "ogr2ogr -f LIBKML points.kmz points.csv");
  EXPECT_EQ(failure_text(import_file(to_bytes(folder.read("points.kmz")), "a.kmz")),
            "KMZ (no COLLADA model): nothing to import");
}

}  // namespace
}  // namespace qm
