// One triangle over the whole target, with the picture's top row first, as the viewport's targets hold their rows.
out vec2 picture_at;

void main() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  picture_at = (corner + 1.0) / 2.0;
  gl_Position = vec4(corner, 0.0, 1.0);
}
