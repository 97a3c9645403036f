// The surroundings of the realistic look, with the sun's disc and a ground that takes the shadows.
#include "environment.glsl"
#include "shadow.glsl"

out vec4 result;

const float kSunDiscCosine = 0.99996387, kSunDiscRadiance = 2000;
const float kGroundFadeIn = 0.08;  // A sine below the horizon.

vec3 over_ground(vec3 light, Ray ray, float away) {
  const float seen = sun_seen(ray.origin + ray.direction * away, view.light.z);
  if (environment.physical_sky) {
    // This sky already shows a sunlit ground, which only lacks the shadows.
    return light * (1 - environment.ground_sun_share * (1 - seen) * exp(environment.haze / ray.direction.z));
  }
  const vec3 irradiance = diffuse_light(vec3(0, 0, 1)) + environment.sunlight * (max(view.light.z, 0) * seen / kPi);
  return mix(light, environment.ground_albedo * irradiance, smoothstep(0, kGroundFadeIn, -ray.direction.z));
}

void main() {
  const Ray ray = ray_through(gl_FragCoord.xy);
  vec3 light = mirrored_light(ray.direction, 0);
  if (environment.physical_sky && dot(ray.direction, view.light) > kSunDiscCosine) {
    light += environment.sunlight * kSunDiscRadiance;
  }
  const float away = ground_distance(ray);
  if (environment.ground_shown && ray.direction.z < 0 && away > 0) light = over_ground(light, ray, away);
  result = vec4(displayed(light), 1);
}
