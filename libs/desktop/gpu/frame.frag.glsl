#version 450 core

layout(binding = 0) uniform sampler2D picture;
layout(location = 1) uniform bool premultiplied;

in vec2 uv;
in vec4 colour;

out vec4 result;

void main() {
  vec4 texel = texture(picture, uv);
  if (!premultiplied) texel.rgb *= texel.a;
  result = texel * vec4(colour.rgb * colour.a, colour.a);
}
