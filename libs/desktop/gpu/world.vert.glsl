#version 450 core

// Corners that follow the view, placed as the processor would place them (place_world_corners).

layout(location = 0) uniform vec2 screen_size;
layout(location = 2) uniform vec3 eye;
layout(location = 3) uniform vec3 right;
layout(location = 4) uniform vec3 up;
layout(location = 5) uniform vec3 forward;
// Half width and height, lens shift, near depth.
layout(location = 6) uniform vec4 lens;
// The view's size and top-left corner in points.
layout(location = 7) uniform vec4 place;
// The box lines are cut to, in points: left, top, right, bottom.
layout(location = 8) uniform vec4 cut;
// Pixels per point, the farthest end, 1 for a perspective view.
layout(location = 9) uniform vec3 setting;

layout(location = 0) in vec3 a;
layout(location = 1) in vec3 b;
layout(location = 2) in vec2 kind;  // 1 for a line, and 1 at its end b
layout(location = 3) in vec2 offset;
layout(location = 4) in vec2 corner_uv;
layout(location = 5) in vec4 corner_colour;

out vec2 uv;
out vec4 colour;

vec3 to_view(vec3 p) {
  vec3 d = p - eye;
  return vec3(dot(right, d), dot(up, d), dot(forward, d));
}

// In points from the view's corner; false at or behind the eye of a perspective view.
bool to_screen(vec3 seen, out vec2 at) {
  bool perspective = setting.z > 0.5;
  if (perspective && !(seen.z > 1e-12)) return false;
  float scale = perspective ? seen.z : 1.0;
  at = vec2((seen.x / (lens.x * scale) + 1.0) * 0.5 * place.x,
            (1.0 - (seen.y / (lens.y * scale) + lens.z)) * 0.5 * place.y);
  return !any(isinf(at)) && !any(isnan(at));
}

float enter;
float leave;

bool cut_axis(float start, float step, float low, float high) {
  if (step == 0.0) return low <= start && start <= high;
  float to_low = (low - start) / step;
  float to_high = (high - start) / step;
  enter = max(enter, min(to_low, to_high));
  leave = min(leave, max(to_low, to_high));
  return enter <= leave;
}

bool nearby(vec2 p) {
  return p.x >= cut.x - 1.0 && p.x <= cut.z + 1.0 && p.y >= cut.y - 1.0 && p.y <= cut.w + 1.0;
}

bool line_ends(out vec2 start, out vec2 end) {
  vec3 from = to_view(a);
  vec3 to = to_view(b);
  float near = lens.w;
  if (from.z < near && to.z < near) return false;
  if (from.z < near) from = vec3(mix(from.xy, to.xy, (near - from.z) / (to.z - from.z)), near);
  if (to.z < near) to = vec3(mix(to.xy, from.xy, (near - to.z) / (from.z - to.z)), near);
  vec2 first;
  vec2 second;
  if (!to_screen(from, first) || !to_screen(to, second)) return false;
  float farthest = setting.y;
  if (any(greaterThanEqual(abs(vec4(first, second)), vec4(farthest)))) return false;
  vec2 pa = first + place.zw;
  vec2 pb = second + place.zw;
  vec2 span = pb - pa;
  enter = 0.0;
  leave = 1.0;
  if (!cut_axis(pa.x, span.x, cut.x, cut.z) || !cut_axis(pa.y, span.y, cut.y, cut.w)) return false;
  vec2 inside = pa + span * enter;
  vec2 outside = pa + span * leave;
  if (!nearby(inside) || !nearby(outside)) return false;
  start = inside * setting.x;
  end = outside * setting.x;
  vec2 step = end - start;
  return dot(step, step) > 0.01;
}

void main() {
  uv = corner_uv;
  colour = corner_colour;
  // Corners of what is not seen fall together, and their triangles cover nothing.
  vec2 at = vec2(-1e4);
  if (kind.x > 0.5) {
    vec2 start;
    vec2 end;
    if (line_ends(start, end)) {
      vec2 along = normalize(end - start);
      at = (kind.y > 0.5 ? end : start) + along * offset.x + vec2(-along.y, along.x) * offset.y;
    }
  } else {
    vec2 seen;
    if (to_screen(to_view(a), seen)) at = (seen + place.zw) * setting.x + offset;
  }
  gl_Position = vec4((at / screen_size * 2.0 - 1.0) * vec2(1.0, -1.0), 0.0, 1.0);
}
