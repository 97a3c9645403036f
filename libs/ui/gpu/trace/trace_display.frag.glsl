// The traced picture, decoded from sRGB first where the target encodes again.
layout(binding = 0) uniform sampler2D picture;
layout(std140, binding = 0) uniform TraceDisplay { vec4 D; };
in vec2 picture_at;
out vec4 colour;

float decode_srgb(float c) { return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4); }

void main() {
  vec3 c = textureLod(picture, picture_at, 0.0).rgb;
  if (D.x > 0.5) c = vec3(decode_srgb(c.r), decode_srgb(c.g), decode_srgb(c.b));
  colour = vec4(c, 1.0);
}
