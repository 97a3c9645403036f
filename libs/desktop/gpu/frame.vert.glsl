#version 450 core

layout(location = 0) uniform vec2 screen_size;

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 corner_uv;
layout(location = 2) in vec4 corner_colour;

out vec2 uv;
out vec4 colour;

void main() {
  uv = corner_uv;
  colour = corner_colour;
  gl_Position = vec4((position / screen_size * 2.0 - 1.0) * vec2(1.0, -1.0), 0.0, 1.0);
}
