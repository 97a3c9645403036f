#ifdef SHADOWS
layout(binding = 0) uniform sampler2DShadow shadow_map;
#endif

// The share of the sun that reaches a point of a surface whose normal makes this cosine with it.
float sun_seen(vec3 point, float cosine) {
#ifdef SHADOWS
  const vec3 lit = (view.world_to_light * vec4(view.eye + point, 1)).xyz;
  const float c = clamp(cosine, 0.05, 1);
  const float slope = min(sqrt(1 - c * c) / c, 10);
  const vec3 lookup = vec3(lit.xy / 2 + 0.5, lit.z - view.shadow_texel * (1.5 + 1.5 * slope));
  // Four filtered comparisons cover three texels each way.
  const vec2 step = vec2(0.5, -0.5) / textureSize(shadow_map, 0).x;
  const float seen = textureLod(shadow_map, lookup + vec3(step.xx, 0), 0) + textureLod(shadow_map, lookup + vec3(step.xy, 0), 0) +
                     textureLod(shadow_map, lookup + vec3(step.yx, 0), 0) + textureLod(shadow_map, lookup + vec3(step.yy, 0), 0);
  return all(lessThanEqual(abs(lit), vec3(1))) ? seen / 4 : 1;
#else
  return 1.0;
#endif
}
