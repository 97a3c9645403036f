/*
 * Resamples images along each axis separately. taps_along lists which old pixels feed each new one
 * and with what weight, according to a filter: covered_area for shrink_to_fit, triangle for both
 * forms of resize_image. resample applies the two lists to rows in parallel and hands each
 * finished pixel to a callback, which rounds it to bytes or scales it to floats.
 */
#include "image/resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "base/check.h"
#include "base/parallel.h"

namespace qm {
namespace {

/// The old pixels along one axis that make up a new one: weights that sum to 1, from `first` on.
struct Taps {
  std::size_t first = 0;
  std::vector<float> weights;
};

/// The weight of the old pixel whose centre is `offset` old pixels from a new pixel that is `span` of them wide.
using Filter = double (*)(double offset, double span);

// The overlap of two intervals, 1 and `span` long, whose centres lie `offset` apart; it is
// negative where they do not meet. The cap of 1 holds for a span of at least 1, which shrinking
// ensures. From 3 pixels to 2 the span is 1.5, and new pixel 0 weighs old pixels 0 and 1 by 1 and
// 0.5.
double covered_area(double offset, double span) { return std::min((span + 1) / 2 - std::abs(offset), 1.0); }

// The slope reaches one old pixel when enlarging, which interpolates between neighbours, and
// widens to `span` when shrinking, so that no old pixel is skipped.
double triangle(double offset, double span) { return 1 - std::abs(offset) / std::max(span, 1.0); }

std::vector<Taps> taps_along(std::size_t old_size, std::size_t new_size, Filter filter) {
  const double span = static_cast<double>(old_size) / static_cast<double>(new_size);
  std::vector<Taps> all(new_size);
  for (std::size_t i = 0; i < new_size; ++i) {
    Taps& taps = all[i];
    const double centre = (static_cast<double>(i) + 0.5) * span;
    const auto end = std::min(old_size, static_cast<std::size_t>(centre + span + 2));
    double sum = 0;
    // The range is wider than either filter reaches, and weights of 0 or less are dropped. The
    // clamp comes before the cast, since a negative double may not be cast to an unsigned type.
    for (auto old = static_cast<std::size_t>(std::max(centre - span - 1, 0.0)); old < end; ++old) {
      const double weight = filter(static_cast<double>(old) + 0.5 - centre, span);
      if (weight <= 0) continue;
      if (taps.weights.empty()) taps.first = old;
      taps.weights.push_back(static_cast<float>(weight));
      sum += weight;
    }
    // Near an edge part of the filter falls outside the image; the pixels that remain share the
    // whole weight, so borders do not darken.
    for (float& weight : taps.weights) weight /= static_cast<float>(sum);
  }
  return all;
}

/// Filters down the columns and then along each row, and hands `store` the index and channels of each new pixel.
template <std::size_t Channels, class Image, class Store>
void resample(const Image& image, std::size_t width, std::size_t height, Filter filter, Store store) {
  QM_CHECK(image.pixel_count() > 0 && image.pixels.size() == Channels * image.pixel_count());
  const std::vector<Taps> columns = taps_along(image.width, width, filter);
  const std::vector<Taps> rows = taps_along(image.height, height, filter);
  // Each call stores only the indices of its own row, so `store` needs no lock.
  parallel_for(height, [&](std::size_t y) {
    std::vector<float> blended(Channels * image.width);
    // The rows to blend follow one another in memory, so `old` runs on from one to the next
    // without being reset.
    const auto* old = &image.pixels[rows[y].first * blended.size()];
    for (const float weight : rows[y].weights) {
      for (float& sample : blended) sample += weight * *old++;
    }
    for (std::size_t x = 0; x < width; ++x) {
      std::array<float, Channels> pixel{};
      const float* sample = &blended[Channels * columns[x].first];
      for (const float weight : columns[x].weights) {
        for (float& channel : pixel) channel += weight * *sample++;
      }
      store(y * width + x, pixel);
    }
  });
}

template <std::size_t Channels, class Image>
FloatImage resize_to_floats(const Image& image, std::uint32_t width, std::uint32_t height, float white) {
  FloatImage resized{width, height, std::vector<float>(std::size_t{3} * width * height)};
  resample<Channels>(image, width, height, triangle, [&](std::size_t index, const auto& pixel) {
    for (std::size_t c = 0; c < 3; ++c) resized.pixels[3 * index + c] = pixel[c] / white;
  });
  return resized;
}

}  // namespace

RgbaImage shrink_to_fit(RgbaImage image, std::uint32_t max_side) {
  const std::uint32_t longest = std::max(image.width, image.height);
  if (longest <= max_side) return image;
  const auto reduced = [ratio = static_cast<double>(max_side) / longest](std::uint32_t side) {
    // At least 1, so that a thin image keeps its short side: 1000 by 1 reduced to 100 becomes 100
    // by 1.
    return static_cast<std::uint32_t>(std::max(std::round(side * ratio), 1.0));
  };
  RgbaImage small{reduced(image.width), reduced(image.height)};
  small.pixels.resize(4 * small.pixel_count());
  resample<4>(image, small.width, small.height, covered_area, [&](std::size_t index, const auto& pixel) {
    for (std::size_t c = 0; c < 4; ++c) small.pixels[4 * index + c] = static_cast<std::uint8_t>(pixel[c] + 0.5F);
  });
  return small;
}

FloatImage resize_image(const FloatImage& image, std::uint32_t width, std::uint32_t height) {
  return resize_to_floats<3>(image, width, height, 1);
}

FloatImage resize_image(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
  return resize_to_floats<4>(image, width, height, 255);
}

}  // namespace qm
