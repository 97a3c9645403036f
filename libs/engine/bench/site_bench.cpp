// A town site captured from local copies of the services: a house and a tree every 23 m, 0.5 m height grids and a
// photo of 4,000 to 4,096 pixels a side. Target: the 400 m site in at most 5 times the time of the 200 m one.

#include <cmath>
#include <optional>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <tiffio.h>

#include "base/tests/fixtures/temp_folder.h"
#include "engine/tests/fixtures/test_session.h"
#include "geo/tests/fixtures/geo_services.h"
#include "image/encode.h"

namespace qm {
namespace {

constexpr double kLot = 23;  ///< Metres between houses.
constexpr double kX = 121500, kY = 487500;

/// The house of the lot whose south-west corner is (u, v), as a box in metres from the square's corner.
struct Lot {
  double u, v;
  bool house(double x, double y) const { return x > u + 4 && x < u + 14 && y > v + 5 && y < v + 13; }
  /// Clear of the house and of its shadow.
  double tree(double x, double y) const { return std::max(0.0, 9 - 2 * std::hypot(x - u - 19.75, y - v - 4.25)); }
};

/// The lots that fit whole in the square; beyond them lies open ground.
int lots_across(double side) { return static_cast<int>(side / kLot); }

std::optional<Lot> lot_of(double x, double y, double side) {
  const double i = std::floor(x / kLot), j = std::floor(y / kLot);
  if (i >= lots_across(side) || j >= lots_across(side)) return std::nullopt;
  return Lot{i * kLot, j * kLot};
}

double ground(double x, double y) { return 5 + 0.02 * x + 0.5 * std::sin(y / 30); }

std::string grid_tiff(const TempFolder& folder, double side, bool surface) {
  const std::string path = folder / "grid.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  const auto cells = static_cast<std::uint32_t>(2 * side);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, cells);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, cells);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  // Without a placement of its own, the grid covers the box that was asked for.
  std::vector<float> row(cells);
  for (std::uint32_t r = 0; r < cells; ++r) {
    for (std::uint32_t c = 0; c < cells; ++c) {
      const double x = (c + 0.5) * 0.5, y = side - (r + 0.5) * 0.5;
      const auto lot = lot_of(x, y, side);
      double h = ground(x, y);
      if (surface && lot) h += lot->house(x, y) ? 7 : lot->tree(x, y);
      row[c] = static_cast<float>(h);
    }
    TIFFWriteScanline(tiff, row.data(), r, 0);
  }
  TIFFClose(tiff);
  return folder.read("grid.tif");
}

std::string photo_jpeg(double side, std::uint32_t pixels) {
  RgbaImage image{pixels, pixels, Bytes(4ull * pixels * pixels)};
  const double metres = side / pixels;
  for (std::uint32_t py = 0; py < pixels; ++py) {
    for (std::uint32_t px = 0; px < pixels; ++px) {
      const double x = (px + 0.5) * metres, y = side - (py + 0.5) * metres;
      const auto lot = lot_of(x, y, side);
      std::uint8_t* p = image.at(px, py);
      const auto paint = [p](std::uint8_t r, std::uint8_t g, std::uint8_t b) { p[0] = r, p[1] = g, p[2] = b; };
      if (lot && lot->house(x, y)) {
        paint(150, 70, 60);
      } else if (lot && lot->tree(x, y) > 1) {
        paint(70, 120, 60);
      } else if (lot && lot->house(x - 3, y - 6)) {
        paint(60, 60, 70);  // Shadows fall north-east.
      } else {
        paint(190, 180, 170);
      }
      p[3] = 255;
    }
  }
  const Bytes bytes = encode_image_jpeg(image, 85).value();
  return {bytes.begin(), bytes.end()};
}

nlohmann::json square_feature(std::string id_key, std::string id, double u0, double v0, double u1, double v1,
                              double side) {
  const double x = kX - side / 2, y = kY - side / 2;
  const nlohmann::json ring{{x + u0, y + v0}, {x + u1, y + v0}, {x + u1, y + v1}, {x + u0, y + v1}, {x + u0, y + v0}};
  return {{"properties", {{id_key, id}}}, {"geometry", {{"type", "Polygon"}, {"coordinates", {ring}}}}};
}

/// Serves the town of a square of `side` metres.
void serve_town(GeoServices& services, double side) {
  TempFolder scratch;
  nlohmann::json parcels = nlohmann::json::array(), buildings = nlohmann::json::array();
  const int lots = lots_across(side);
  for (int i = 0; i < lots; ++i) {
    for (int j = 0; j < lots; ++j) {
      const std::string id = std::to_string(i * 100 + j);
      const double u = i * kLot, v = j * kLot;
      parcels.push_back(square_feature("identificatie_lokaal_id", id, u, v, u + kLot, v + kLot, side));
      buildings.push_back(square_feature("identificatie", id, u + 4, v + 5, u + 14, v + 13, side));
    }
  }
  const auto route = [&](std::string_view prefix, std::string_view file, std::string contents) {
    services.server.add_file(file, contents);
    services.server.route(prefix, {{"file", file}}, true);
  };
  route("/nl-api/kadaster/brk-kadastrale-kaart/", "parcels.json", nlohmann::json{{"features", parcels}}.dump());
  route("/nl-api/kadaster/bag/", "buildings.json", nlohmann::json{{"features", buildings}}.dump());
  const std::string wcs = "/nl-services/rws/ahn/wcs/v1_0?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID=";
  route(wcs + "dtm_05m", "terrain.tif", grid_tiff(scratch, side, false));
  route(wcs + "dsm_05m", "surface.tif", grid_tiff(scratch, side, true));
  route("/nl-services/hwh/luchtfotorgb/", "photo.jpg",
        photo_jpeg(side, static_cast<std::uint32_t>(std::min(side / 0.05, 4096.0))));
}

void TownSite(benchmark::State& state) {
  const double side = static_cast<double>(state.range());
  GeoServices services;
  serve_town(services, side);
  const Json capture{{"region", "nl"},    {"x", kX},      {"y", kY},           {"latitude", 52.37},
                     {"longitude", 4.89}, {"side", side}, {"resolution", 0.05}};
  for (auto _ : state) {
    TestSession s;
    s.online_services = true;
    const Json result = s.run("map_capture", capture);
    state.counters["buildings"] =
        result["existing"]["buildings"].get<double>() + result["surroundings"]["buildings"].get<double>();
    state.counters["trees"] = result["existing"]["trees"].get<double>() + result["surroundings"]["trees"].get<double>();
  }
}

BENCHMARK(TownSite)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
