// Flat colours and textures under one light.
#include "shadow.glsl"
#include "surface.glsl"

layout(binding = 3) uniform sampler2D colour_map;

in FACE_VARYINGS;
out vec4 result;

void main() {
  vec4 colour = face.colour;
#ifdef TEXTURED
  const vec4 texel = texture(colour_map, face.uv);
  colour = vec4((face.marks & kMarkedFaded) != 0 ? faded(texel.rgb) : texel.rgb, colour.a * texel.a);
#endif
#ifdef SHADOWS
  const float cosine = max(dot(face.normal, view.light), 0);
  colour.rgb *= sun_shade(cosine * sun_seen(face.point, cosine));
#else
  colour.rgb *= face.shade;
#endif
  colour.rgb = fogged(min(colour.rgb, 1), face.point);
  if ((face.marks & kMarkedSelected) != 0) colour.rgb = highlighted(colour.rgb, gl_FragCoord.xy);
  if ((face.marks & kMarkedHovered) != 0) colour.rgb = mix(colour.rgb, view.hover.rgb, view.hover.a);
  result = colour;
}
