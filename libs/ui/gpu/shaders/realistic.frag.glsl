// The metallic-roughness surface under the sun and the sky, as render/light/pbr.h has it for the CPU.
#include "environment.glsl"
#include "shadow.glsl"
#include "surface.glsl"

// A map that the material lacks is white.
layout(binding = 3) uniform sampler2D colour_map;
layout(binding = 4) uniform sampler2D metallic_roughness_map;
layout(binding = 5) uniform sampler2D normal_map;
layout(binding = 6) uniform sampler2D occlusion_map;
layout(binding = 7) uniform sampler2D emission_map;
layout(binding = 9) uniform sampler2D split_sum;

in FACE_VARYINGS;
layout(location = 0, index = 0) out vec4 result;
#ifdef BLENDED
layout(location = 0, index = 1) out vec4 let_through;
#endif

struct SurfacePoint {
  vec3 albedo, normal, emission;
  float opacity, metallic, roughness, occlusion;
};

vec3 bent_normal(vec3 texel) {
  const vec3 slope = 2 * texel - 1;
  const vec3 bitangent = cross(face.normal, face.tangent.xyz) * face.tangent.w;
  return normalize((face.tangent.xyz * slope.x + bitangent * slope.y) * surface.normal_scale + face.normal * max(slope.z, 0.05));
}

// A surface that lets light through covers the whole face: its transmission says how much passes.
float coverage() {
  if (surface.transmission <= 0) return face.colour.a;
  return view.opacity * ((face.marks & kMarkedGhost) != 0 ? view.ghost_opacity : 1);
}

SurfacePoint surface_point() {
  SurfacePoint point = {face.colour.rgb, face.normal, surface.emission, coverage(), surface.metallic, surface.roughness, 1};
#ifdef TEXTURED
  const vec4 colour = texture(colour_map, face.uv);
  const vec4 finish = texture(metallic_roughness_map, face.uv);
  const vec3 relief = texture(normal_map, face.uv).rgb;
  if (surface.textured) point.albedo = colour.rgb;
  if (surface.bumpy) point.normal = bent_normal(relief);
  point.opacity *= colour.a;
  point.roughness *= finish.g;
  point.metallic *= finish.b;
  point.occlusion = texture(occlusion_map, face.uv).r;
  point.emission *= decoded(texture(emission_map, face.uv).rgb);
#endif
  point.albedo = decoded(point.albedo);
  return point;
}

vec3 fresnel(vec3 f0, float cosine) {
  const float m = 1 - clamp(cosine, 0, 1);
  return f0 + (1 - f0) * (m * m * m * m * m);
}

// GGX microfacets with height-correlated visibility.
float microfacets(float roughness, float half_cosine, float view_cosine, float light_cosine) {
  const float alpha = max(roughness, 0.045) * max(roughness, 0.045);
  const float a2 = alpha * alpha;
  const float d = half_cosine * half_cosine * (a2 - 1) + 1;
  const vec2 cosines = vec2(view_cosine, light_cosine);
  const float masking = dot(cosines.yx, sqrt(cosines * cosines * (1 - a2) + a2));
  return a2 / max(kPi * d * d, 1e-12) * 0.5 / max(masking, 1e-8);
}

vec3 light_towards(vec3 to_eye, SurfacePoint point) {
  const float view_cosine = clamp(dot(point.normal, to_eye), 1e-4, 1);
  const vec3 diffuse = point.albedo * (point.metallic > 0.5 ? 1 : 1 - surface.transmission) * (1 - point.metallic);
  const vec3 f0 = mix(vec3(surface.f0), point.albedo, point.metallic);

  const float flat_cosine = dot(face.normal, view.light);
  const float light_cosine = flat_cosine > 0 ? max(dot(point.normal, view.light), 0) : 0;
  const vec3 halfway = normalize(view.light + to_eye + 1e-7);
  const vec3 reflected = fresnel(f0, dot(to_eye, halfway));
  const float glint = microfacets(point.roughness, max(dot(point.normal, halfway), 0), view_cosine, light_cosine);
  const vec3 direct = ((1 - reflected) * diffuse / kPi + reflected * glint) * environment.sunlight *
                      (light_cosine * sun_seen(face.point, flat_cosine));

  const vec2 terms = textureLod(split_sum, vec2(view_cosine, point.roughness), 0).rg;
  const vec3 mirrored = f0 * terms.x + terms.y;
  const vec3 ambient = diffuse * diffuse_light(point.normal) * (1 - mirrored) +
                       mirrored_light(reflect(-to_eye, point.normal), point.roughness) * mirrored;
  return point.emission + direct + ambient * point.occlusion;
}

void main() {
  const SurfacePoint point = surface_point();
  const vec3 to_eye = normalize(towards_eye(face.point));
  vec3 colour = displayed(light_towards(to_eye, point));
  if ((face.marks & kMarkedFaded) != 0) colour = faded(colour);
  colour = fogged(colour, face.point);
  if ((face.marks & kMarkedSelected) != 0) colour = highlighted(colour, gl_FragCoord.xy);
  if ((face.marks & kMarkedHovered) != 0) colour = mix(colour, view.hover.rgb, view.hover.a);
#ifdef BLENDED
  // What glass lets through takes on its colour.
  const float passed = surface.transmission * (1 - fresnel(vec3(surface.f0), dot(point.normal, to_eye)).x);
  result = vec4(decoded(colour) * (point.opacity * (1 - passed)), 1);
  let_through = vec4(1 - point.opacity + point.albedo * (point.opacity * passed), 1);
#else
  result = vec4(colour, 1);
#endif
}
