// The twin of render/light/prefilter.cpp and render/light/tone_map.cpp; a change here must be made there too.
// The light of the realistic look, and how light is shown; `EnvironmentUniforms` is the twin of the block.

layout(std140, binding = 2) uniform Environment {
  vec4 harmonics[9];
  vec3 sunlight;  // The irradiance on a surface that faces the sun; none while it is down.
  float exposure;
  vec3 ground_albedo;
  uint tone_map;
  vec3 haze;  // The optical depth straight down to the distant ground.
  float rotation;
  vec3 ground_sun_share;  // In the ground of a physical sky.
  float roughest_level;
  bool physical_sky, ground_shown;
  float sharpest_level;  // Above 0 when the panorama had to be reduced.
} environment;

layout(binding = 8) uniform sampler2D panorama;

const float kPi = 3.14159265;
const uint kAces = 0, kNeutral = 1;

vec3 decoded(vec3 colour) {
  return mix(colour / 12.92, pow((colour + 0.055) / 1.055, vec3(2.4)), greaterThan(colour, vec3(0.04045)));
}

vec3 encoded(vec3 light) {
  light = clamp(light, 0, 1);
  return mix(light * 12.92, 1.055 * pow(light, vec3(1 / 2.4)) - 0.055, greaterThan(light, vec3(0.0031308)));
}

vec3 aces(vec3 x) { return x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14); }

vec3 neutral(vec3 light) {
  const float kKnee = 0.76, kDesaturation = 0.15;
  const float least = min(light.r, min(light.g, light.b));
  light -= least < 0.08 ? least - 6.25 * least * least : 0.04;
  const float peak = max(light.r, max(light.g, light.b));
  if (peak < kKnee) return light;
  const float pressed = 1 - (1 - kKnee) * (1 - kKnee) / (peak + 1 - 2 * kKnee);
  return mix(light * (pressed / peak), vec3(pressed), 1 - 1 / (kDesaturation * (peak - pressed) + 1));
}

// The colour that shows an amount of light.
vec3 displayed(vec3 light) {
  light = max(light * environment.exposure, 0);
  if (environment.tone_map == kAces) return encoded(aces(light));
  return encoded(environment.tone_map == kNeutral ? neutral(light) : light);
}

// The irradiance over pi on a surface with this unit normal.
vec3 diffuse_light(vec3 n) {
  const float weights[9] = {0.282095,
                            0.488603 * n.y,
                            0.488603 * n.z,
                            0.488603 * n.x,
                            1.092548 * n.x * n.y,
                            1.092548 * n.y * n.z,
                            0.315392 * (3 * n.z * n.z - 1),
                            1.092548 * n.x * n.z,
                            0.546274 * (n.x * n.x - n.y * n.y)};
  vec3 light = vec3(0);
  for (int i = 0; i < 9; ++i) light += environment.harmonics[i].rgb * weights[i];
  return max(light, 0);
}

// The radiance that a surface of this roughness mirrors from a unit direction.
vec3 mirrored_light(vec3 direction, float roughness) {
  const float azimuth = (direction.xy == vec2(0) ? 0 : atan(direction.y, direction.x)) - environment.rotation;
  const vec2 place = vec2(0.5 - azimuth / (2 * kPi), acos(clamp(direction.z, -1, 1)) / kPi);
  return textureLod(panorama, place, roughness * environment.roughest_level - environment.sharpest_level).rgb;
}
