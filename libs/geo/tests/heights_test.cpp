/*
 * Decodes TIFF files into height grids, samples heights from them and checks when the French
 * terrain is fetched again. The files are made while the tests run: gdal_translate, which must be
 * installed, converts one small text grid into many layouts, and libtiff writes the special cases.
 * A decoded grid is stored row by row from the top, with NaN for a cell without a height.
 * Placement comes from the file if it has one, otherwise from the box passed along.
 */
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include "base/tests/fixtures/temp_folder.h"
#include "geo/height_grid.h"
#include "geo/rasters.h"
#include "geo/tests/fixtures/geo_services.h"

namespace qm::geo {
namespace {

// Marks a cell without a height. NaN is not equal to itself, so the tests look for it with isnan
// and not with EXPECT_EQ.
const float kNaN = std::nanf("");

/// A grid of 5 columns and 3 rows with 2 m cells whose top left corner is (1000, 2000), as GDAL writes it in each
/// layout and sample type.
class GdalGrids : public testing::Test {
 protected:
  // All values fit a 16-bit signed integer, so the same list serves every sample type tried. -9999
  // lies below the accepted range and 9000 is its upper limit, still accepted.
  static constexpr float kValues[15]{1, 2, 3, 4, 5, 10, 20, -9999, 40, 50, 100, 200, 300, 8999, 9000};

  GdalGrids() {
    // The text format gives the lower left corner: 1994 plus 3 rows of 2 m puts the top at 2000.
    // Its rows run from top to bottom.
    std::string text = "ncols 5\nnrows 3\nxllcorner 1000\nyllcorner 1994\ncellsize 2\n";
    for (int i = 0; i < 15; ++i) text += fmt::format("{}{}", kValues[i], i % 5 == 4 ? "\n" : " ");
    folder.write("grid.asc", text);
  }

  // Returns the bytes of the converted file. The output name is the same each time, so a call
  // overwrites the previous file; a failing command is reported with its full text.
  std::string translate(const std::string& options) const {
    const std::string out = folder / "out.tif";
    const std::string command =
        fmt::format("gdal_translate -q {} {} {} >/dev/null 2>&1", options, folder / "grid.asc", out);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return folder.read("out.tif");
  }

  TempFolder folder;
};

TEST_F(GdalGrids, EveryLayoutDecodesToTheSameGrid) {
  // The 16 by 16 tile is larger than the 5 by 3 grid, so its padding must be cut off. The options
  // with -b 1 twice store two equal bands, mixed per pixel or in separate planes, and one value
  // per cell must come out.
  const std::string variants[]{
      "-ot Float32",
      "-ot Float64 -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16",
      "-ot Int16 -co COMPRESS=DEFLATE -co PREDICTOR=2",
      "-ot UInt16",
      "-ot Int32 -co COMPRESS=LZW",
      "-ot Float32 -co ENDIANNESS=BIG",
      "-ot Float32 -co BIGTIFF=YES -co COMPRESS=DEFLATE",
      "-ot Float32 -b 1 -b 1",
      "-ot Float32 -b 1 -b 1 -co INTERLEAVE=BAND",
  };
  for (const std::string& options : variants) {
    const std::string file = translate(options);
    // This box disagrees with the corner stored in the file on purpose: the checks below pass only
    // if the file's own placement wins.
    const auto grid = decode_height_grid(bytes_of(file), {0, 0, 1, 1});
    ASSERT_TRUE(grid) << options << ": " << grid.error().text();
    EXPECT_EQ(grid->width, 5u);
    EXPECT_EQ(grid->height, 3u);
    EXPECT_EQ(grid->left, 1000);
    EXPECT_EQ(grid->top, 2000);
    EXPECT_EQ(grid->cell_x, 2);
    EXPECT_EQ(grid->cell_y, 2);
    for (int i = 0; i < 15; ++i) {
      // In the unsigned file -9999 becomes 0, which is a valid height, so that cell is expected to
      // be 0 there and NaN elsewhere.
      const float expected =
          options.find("UInt16") != std::string::npos && kValues[i] < 0 ? 0 : kValues[i];  // GDAL clamps to the type.
      const float want = expected >= -500 && expected <= 9000 ? expected : kNaN;
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(grid->heights[i])) << options << " at " << i;
      } else {
        EXPECT_EQ(grid->heights[i], want) << options << " at " << i;
      }
    }
  }
  const auto bytes = translate("-ot Byte");
  EXPECT_EQ(decode_height_grid(bytes_of(bytes), {0, 0, 1, 1}).error().text(),
            "the height grid can't be read: unsupported sample type");
}

TEST_F(GdalGrids, MultipartAnswersHoldTheSameGrid) {
  const std::string tiff = translate("-ot Float32 -co ENDIANNESS=BIG");
  // The text II* in the first part resembles the start of a little-endian TIFF. The real image is
  // big-endian and comes second, so the decoder must not settle for the first look-alike.
  const std::string answer =
      "--wcs\r\nContent-Type: application/gml+xml\r\n\r\n<gml>II*</gml>\r\n--wcs\r\n"
      "Content-Type: image/tiff\r\n\r\n" +
      tiff + "\r\n--wcs--\r\n";
  const auto bare = decode_height_grid(bytes_of(tiff), {}), part = decode_height_grid(bytes_of(answer), {});
  ASSERT_TRUE(part) << part.error().text();
  EXPECT_EQ(part->heights.size(), bare->heights.size());
  EXPECT_EQ(part->heights[3], bare->heights[3]);
  EXPECT_EQ(decode_height_grid(bytes_of("<ServiceExceptionReport>no</ServiceExceptionReport>"), {}).error().text(),
            "the answer holds no height grid (TIFF)");
}

enum class ByteOrder { Little, Big };

/// A TIFF of our own, of 16-bit samples, stored as they are; placed by the box it was asked for.
std::string plain_tiff(std::uint32_t width, std::uint32_t height, const std::vector<std::uint16_t>& samples,
                       ByteOrder order = ByteOrder::Little) {
  TempFolder folder;
  const std::string path = folder / "plain.tif";
  // The letter after w fixes the byte order of the file, whatever machine runs the test.
  TIFF* tiff = TIFFOpen(path.c_str(), order == ByteOrder::Big ? "wb" : "wl");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  // One strip holds all rows, so a single write of strip 0 stores the whole image.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  // libtiff takes a writable buffer and may swap its bytes in place for the other byte order, so
  // it gets a copy.
  std::vector<std::uint16_t> strip = samples;
  TIFFWriteEncodedStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size() * 2));
  TIFFClose(tiff);
  return folder.read("plain.tif");
}

TEST(HeightGrid, APartEndsOnlyAtItsOwnBoundary) {
  // 0x0A0D then 0x2D2D: the samples hold CR LF "--" in the middle of the image.
  const std::string tiff = plain_tiff(4, 1, {7, 0x0A0D, 0x2D2D, 8});
  // Stored little-endian, the middle samples are the bytes 0D 0A 2D 2D. A search for a line break
  // and two dashes without the boundary name b1 would end the image there.
  const std::string answer = "--b1\r\nContent-Type: image/tiff\r\n\r\n" + tiff + "\r\n--b1--\r\n";
  const auto grid = decode_height_grid(bytes_of(answer), {0, 0, 4, 1});
  ASSERT_TRUE(grid) << grid.error().text();
  EXPECT_EQ(grid->heights[0], 7);
  EXPECT_EQ(grid->heights[1], 2573);
  EXPECT_TRUE(std::isnan(grid->heights[2]));  // 11565 m is no height.
  EXPECT_EQ(grid->heights[3], 8);

  // 0x4949 then 0x2A00, big-endian: a little-endian signature inside a big-endian image.
  const std::string big = plain_tiff(4, 1, {7, 0x4949, 0x2A00, 8}, ByteOrder::Big);
  // The middle samples are the bytes 49 49 2A 00, a complete little-endian signature. The decoder
  // must start at the earlier big-endian one, or the image would begin in its own pixels.
  const auto earliest =
      decode_height_grid(bytes_of("--b2\r\nContent-Type: image/tiff\r\n\r\n" + big + "\r\n--b2--\r\n"), {0, 0, 4, 1});
  ASSERT_TRUE(earliest) << earliest.error().text();
  EXPECT_EQ(earliest->heights[0], 7);
  EXPECT_TRUE(std::isnan(earliest->heights[1]));  // 18761 m is no height.
  EXPECT_EQ(earliest->heights[3], 8);
}

/// A grid of 2 by 2 samples that declares tiles of 65,536 by 65,536, with the few bytes of one tile.
std::string giant_tile_tiff() {
  TempFolder folder;
  const std::string path = folder / "tiled.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 65536);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, 65536);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  std::uint16_t samples[4]{1, 2, 3, 4};
  // A raw write stores just these eight bytes, so the file stays tiny while its header claims
  // 65,536 x 65,536 samples of two bytes.
  TIFFWriteRawTile(tiff, 0, samples, sizeof samples);
  TIFFClose(tiff);
  return folder.read("tiled.tif");
}

TEST(HeightGrid, SizesAndPlacementByTheBox) {
  // Its tiles would take 8 GiB to read.
  EXPECT_EQ(decode_height_grid(bytes_of(giant_tile_tiff()), {0, 0, 1, 1}).error().text(),
            "the height grid is too large");
  // A row of 4001 samples takes only about 8 kB, so it is refused for its side length and not for
  // its bytes.
  EXPECT_EQ(
      decode_height_grid(bytes_of(plain_tiff(4001, 1, std::vector<std::uint16_t>(4001))), {0, 0, 1, 1}).error().text(),
      "the height grid is too large");
  // The file has no placement. The box is 4 m wide and 2 m high for 2 by 2 samples, giving cells
  // of 2 by 1 m, with the top at the box's upper y of 22.
  const auto placed = decode_height_grid(bytes_of(plain_tiff(2, 2, {1, 2, 3, 4})), {10, 20, 14, 22});
  ASSERT_TRUE(placed);
  EXPECT_EQ((std::tuple{placed->left, placed->top, placed->cell_x, placed->cell_y}),
            (std::tuple{10.0, 22.0, 2.0, 1.0}));
  // Equal left and right sides would make cells of zero width.
  EXPECT_EQ(decode_height_grid(bytes_of(plain_tiff(2, 2, {1, 2, 3, 4})), {10, 20, 10, 22}).error().text(),
            "the height grid can't be read: bad grid placement");
  // One byte over 64 MiB. The text is no TIFF either, so this message shows that the size is
  // checked before the content.
  const std::string big(64 * 1024 * 1024 + 1, 'x');
  EXPECT_EQ(decode_height_grid(bytes_of(big), {}).error().text(), "the height grid is too large");
  // The samples alone need 20,000 bytes, and libtiff writes its directory after them, so a cut at
  // 5000 loses both.
  const std::string cut = plain_tiff(100, 100, std::vector<std::uint16_t>(10000, 5));
  EXPECT_EQ(decode_height_grid(bytes_of(cut.substr(0, 5000)), {0, 0, 1, 1}).error().kind,
            HeightGridError::Kind::Unreadable);
}

TEST(HeightGrid, SamplingBetweenCellCentres) {
  // The cell centres are (0.5, 1.5) = 1, (1.5, 1.5) = 2, (0.5, 0.5) = 3 and (1.5, 0.5) = 4. Thus
  // (1, 1) averages all four to 2.5, (0, 1) averages 1 and 3, and (2, 0) on the corner takes the
  // nearest centre, 4.
  HeightGrid grid{{1, 2, 3, 4}, 2, 2, 0, 2, 1, 1};
  const std::pair<Vec2, double> cases[]{
      {{0.5, 1.5}, 1}, {{1.5, 0.5}, 4}, {{1, 1}, 2.5}, {{0, 1.5}, 1}, {{0, 1}, 2}, {{2, 0}, 4}, {{1.0, 1.5}, 1.5},
  };
  for (const auto& [point, expected] : cases)
    EXPECT_DOUBLE_EQ(height_at(grid, point), expected) << point.x << "," << point.y;
  // Points on the border still get a height, but 0.6 of a cell beyond it there is none.
  EXPECT_TRUE(std::isnan(height_at(grid, {-0.6, 1})));
  EXPECT_TRUE(std::isnan(height_at(grid, {1, 2.6})));
  grid.heights[0] = kNaN;
  EXPECT_EQ(height_at(grid, {1, 1}), 2);  // The nearest corner with a height, the earlier on a tie.
  EXPECT_EQ(grid_window(grid, {{0.2, 0.2}, {0.4, 0.4}}, 0), (CellBlock{0, 0, 1, 1}));
  EXPECT_EQ(grid_window(grid, {}, 0), std::nullopt);
}

TEST(HeightGrid, FrenchTerrainWithTooManyGapsIsAskedAgain) {
  GeoServices services;
  // 20000 lies above the accepted 9000 m and decodes to NaN, so the argument is the number of
  // cells missing out of ten.
  const auto half_missing = [](int missing) {
    std::vector<std::uint16_t> samples(10, 5);
    for (int i = 0; i < missing; ++i) samples[i] = 20000;
    return plain_tiff(10, 1, samples);
  };
  services.server.add_file("sixty.tif", half_missing(6));
  services.server.add_file("forty.tif", half_missing(4));
  services.server.add_file("full.tif", half_missing(0));
  // The prefix stops at IGNF, so this route answers both the terrain and the surface layer; the
  // ELEVATION route below is the one asked as a second try.
  services.server.route("/fr/wms-r/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=IGNF", {{"file", "sixty.tif"}},
                        true);
  services.server.route("/fr/wms-r/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=ELEVATION",
                        {{"file", "full.tif"}}, true);
  const SiteBox box{0, 0, 10, 1};
  const auto terrain = fetch_height_grid("0.1.2", Region::Fr, false, std::nullopt, box);
  ASSERT_TRUE(terrain) << terrain.error().message();
  EXPECT_EQ(terrain->heights[0], 5);
  EXPECT_EQ(services.server.requests().size(), 2u);
  // A surface with six of ten cells missing is returned as it is: the log grows by one request,
  // not two.
  const auto surface = fetch_height_grid("0.1.2", Region::Fr, true, std::nullopt, box);
  EXPECT_TRUE(std::isnan(surface.value().heights[0]));
  EXPECT_EQ(services.server.requests().size(), 3u);

  services.server.route("/fr/wms-r/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=IGNF", {{"file", "forty.tif"}},
                        true);
  // Four of ten missing is still accepted. The NaN in the first cell shows that the first answer
  // was kept.
  EXPECT_TRUE(std::isnan(fetch_height_grid("0.1.2", Region::Fr, false, std::nullopt, box).value().heights[0]));
  EXPECT_EQ(services.server.requests().size(), 4u);
}

}  // namespace
}  // namespace qm::geo
