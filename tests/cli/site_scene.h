#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geom/vec.h"
#include "image/image.h"
#include "json/json.h"
#include "model/view/units.h"
#include "net/tests/fixtures/local_https_server.h"

/// The site that the local geodata services show for an address: what the site capture and a whole garden are made
/// from.
namespace qm::scene {

constexpr double kM = kInchesPerMeter;
constexpr double kSide = 60;
constexpr double kPi = std::numbers::pi;

/// The scene that every region's services show, in metres from the square's south-west corner: sloping, bumpy
/// ground; a gable house and a flat annex on the plot and a gable house beyond it; two cone trees; and the shadows
/// that all of them cast under a sun from 200°, 40° high.
double terrain(double u, double v);

struct Building {
  std::array<double, 4> box;  ///< min u, min v, max u, max v.
  double ridge;               ///< Metres above the lowest corner.
  double fall;                ///< Per metre from the ridge, across v (0: flat).
  bool ridge_along_u;
  double base() const {
    return std::min(
        {terrain(box[0], box[1]), terrain(box[2], box[1]), terrain(box[2], box[3]), terrain(box[0], box[3])});
  }
  bool holds(double u, double v) const { return u > box[0] && u < box[2] && v > box[1] && v < box[3]; }
  double roof(double u, double v) const {
    const double off = ridge_along_u ? std::abs(v - (box[1] + box[3]) / 2) : std::abs(u - (box[0] + box[2]) / 2);
    return base() + ridge - fall * off;
  }
};

inline const Building kHouse{{15, 20, 27, 30}, 8, 0.6, true};
inline const Building kAnnex{{36, 22, 42, 28}, 3, 0, true};
inline const Building kNeighbour{{45, 40, 55, 50}, 7, 0.5, false};
inline const Building kBuildings[]{kHouse, kAnnex, kNeighbour};

struct Cone {
  double u, v, height, fall;
};
inline const Cone kCones[]{{8.25, 45.25, 9, 1.6}, {50.25, 15.25, 12, 1.8}};

constexpr double kSunAzimuth = 200, kSunElevation = 40;

/// The top of the ground, the roofs and the trees.
double surface(double u, double v);
/// The aerial photo: 60 m at 0.25 m a pixel, north up.
RgbaImage scene_photo();

struct RegionCase {
  std::string region;
  Vec2 origin;
  int epsg;
  double latitude, longitude;
  std::string id_key;  ///< Of the parcels.
  std::vector<std::string> credits;
};

extern const RegionCase kFlanders;
extern const RegionCase kNetherlands;
extern const RegionCase kFrance;

/// The parcels of the square as GeoJSON: WEST-1 and EAST-2 make the plot, OTHER-3 lies beyond.
Json site_parcels(const RegionCase& site);

/// Serves the scene as the region's services would; the rasters are GeoTIFFs that GDAL writes.
void serve_site(LocalHttpsServer& server, const RegionCase& site);

/// The arguments of `map_capture` for the address at the square's centre and the plot's two parcels.
Json capture_arguments(const RegionCase& site, Json changes = Json::object());

}  // namespace qm::scene
