// Sky and ground, one colour to a row, with the shadows on the plane z = 0.
#include "shadow.glsl"

out vec4 result;

// How far above and below the horizon the far colours are reached, and how wide its soft line is, as sines.
const float kZenithReach = 0.6, kNadirReach = 0.35, kHorizonSoftness = 0.012;

float eased(float t) {
  t = clamp(t, 0, 1);
  return t * (2 - t);
}

vec3 gradient(Ray ray) {
  const float rise = ray.direction.z;
  // A level ray, as in an elevation, is on the side of the ground plane that it passes the target on.
  const float height = abs(rise) < 1e-6 ? view.eye.z + ray.origin.z + rise * view.target_depth : rise;
  const vec3 colour = height < 0 ? mix(view.ground.rgb, view.ground_far.rgb, eased(-rise / kNadirReach))
                                 : mix(view.sky.rgb, view.sky_top.rgb, eased(rise / kZenithReach));
  const float on_horizon = view.parallel ? 0 : 1 - smoothstep(0, kHorizonSoftness, abs(rise));
  return mix(colour, (view.sky.rgb + view.ground.rgb) / 2, on_horizon);
}

void main() {
  // A plain background keeps its alpha, so that a photo behind the picture shows through.
  result = vec4(gradient(ray_through(vec2(view.size.x / 2, gl_FragCoord.y))), view.sky.a);
#ifdef SHADOWS
  const Ray ray = ray_through(gl_FragCoord.xy);
  const float away = ground_distance(ray);
  const float seen = away > 0 ? sun_seen(ray.origin + ray.direction * away, view.light.z) : 1;
  result.rgb *= sun_shade(seen * view.light.z) / sun_shade(view.light.z);
#endif
}
