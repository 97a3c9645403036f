#include "stroke.glsl"

in STROKE_VARYINGS;
out vec4 result;

bool pen_is_down(vec2 place) {
  const vec4 dashes = stroke.dashes;
  const float at = mod(place.x, max(dot(dashes, vec4(1)), 1e-3));
  const float second = at - dashes.x - dashes.y;
  return dashes.x == 0 || at < dashes.x || (second >= 0 && second < dashes.z);
}

void main() {
  const vec2 place = stroke.place.xy / stroke.place.z;
  float alpha = stroke.colour.a * clamp(stroke.width / 2 + 0.5 - abs(place.y), 0, 1);
#ifdef FADING
  // The axes grow paler away from the origin.
  alpha *= 1 - 0.6 * smoothstep(0, 3 * view.target_depth, length(view.eye + stroke.point));
#endif
  if (alpha < 0.004 || !pen_is_down(place)) discard;
  result = vec4(fogged(stroke.colour.rgb, stroke.point), alpha);
}
