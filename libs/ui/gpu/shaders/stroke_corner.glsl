#include "stroke.glsl"

out STROKE_VARYINGS;

// Lines are brought this much nearer, so that they win over the faces that they lie on...
const float kPerspectivePull = 2e-4, kParallelPull = 2e-5;
// ...but by no more than this, in inches, so that a face a centimetre above a line hides it however far it lies, on top
// of the share of their depth by which the faces of the open group are brought nearer (kOpenContextDepthBias).
const float kMostPull = 0.0625, kOpenContextPull = 2e-5;

// The clip depth of a point brought nearer, at `depth` along the view.
float pulled(vec4 clip, float depth) {
  if (!view.parallel) return clip.z * (1 + min(kPerspectivePull, kMostPull / max(clip.w, 1e-6) + kOpenContextPull));
  const float per_inch = length(vec3(view.to_clip[0][2], view.to_clip[1][2], view.to_clip[2][2]));
  return clip.z + min(kParallelPull, (kMostPull + kOpenContextPull * abs(depth)) * per_inch);
}

// How far inside the sides of a box twice as wide as the view a point lies.
vec4 insideness(vec4 clip) { return 2 * clip.w + vec4(clip.xy, -clip.xy); }

// The fractions of the way from `a` to `b` between which the segment is near enough to the view to be drawn exactly.
vec2 visible_span(vec4 a, vec4 b) {
  const float inside_a[5] = {insideness(a).x, insideness(a).y, insideness(a).z, insideness(a).w, view.parallel ? 1 : a.w - 2 * a.z};
  const float inside_b[5] = {insideness(b).x, insideness(b).y, insideness(b).z, insideness(b).w, view.parallel ? 1 : b.w - 2 * b.z};
  vec2 span = vec2(0, 1);
  for (int i = 0; i < 5; ++i) {
    const float crossing = inside_a[i] / (inside_a[i] - inside_b[i]);
    if (inside_a[i] < 0) span.x = max(span.x, inside_b[i] < 0 ? 2 : crossing);
    if (inside_b[i] < 0) span.y = min(span.y, inside_a[i] < 0 ? -1 : crossing);
  }
  return span;
}

// Beside a line its planes run on as far as its faces do, which may be far, as the ground beside an axis does. But a
// face reaches no farther from its edge than the edge is long, nor than a face this steep (its depth per unit across
// the screen) reaches within the line's width: past that, the plane of a face seen nearly edge on runs on towards the
// eye, and would bring the outline of a plant in front of the house before it.
const float kSteepestPlane = 8;

// The point of the screen's `place` at clip depth `depth`, as the eye sees it.
vec3 unprojected(vec2 place, float depth) {
  const vec4 point = view.from_clip * vec4(place, depth, 1);
  return point.xyz / point.w;
}

// The depth that the nearer of the planes across `normals` through `point` has at a place of the screen where it lies
// in front of the eye, within the reach above of a line `length` long; `own` where neither does. A zero normal is no
// plane.
float depth_on_planes(vec3 point, vec3 normals[2], vec2 place, float own, float line_length) {
  float nearest = 0;
  for (int i = 0; i < 2; ++i) {
    const vec4 plane = vec4(normals[i], -dot(normals[i], point)) * view.from_clip;
    const float depth = plane.z == 0 ? 0 : -dot(plane.xyw, vec3(place, 1)) / plane.z;
    if (depth > 0 && depth <= 1) nearest = max(nearest, depth);
  }
  if (!(nearest > own)) return nearest > 0 ? nearest : own;
  const vec3 at_own = unprojected(place, own);
  const vec3 nearer = unprojected(place, nearest) - at_own;
  const float most = max(kSteepestPlane * distance(at_own, point), line_length);
  if (dot(nearer, nearer) <= most * most) return nearest;
  const vec4 bounded = view.to_clip * vec4(at_own + nearer * (most / length(nearer)), 1);
  return bounded.z / bounded.w;
}

// For a line that bounds no face: the normal of the level plane through it, where the ground that it lies on would be,
// and no other. An upright plane could be a wall as well, but it may be seen edge on, and would bring the line in front
// of all that stands near it; an upright line takes no plane.
vec3[2] level_normals(vec3 direction) {
  const vec3 across = cross(vec3(0, 0, 1), direction);
  const bool upright = dot(across, across) <= 1e-12 * dot(direction, direction);
  return vec3[2](upright ? vec3(0) : cross(direction, across), vec3(0));
}

// Places this vertex, one of six, around the line between two points. The measures are in pixels. Each corner takes
// the depth of the nearer of the planes that the line lies in, across `normals`, where the screen shows it: so a line
// is as near as the faces that it bounds in all its width however they slant, and in front of both faces of a crease.
void place_corner(vec3 start, vec3 end, vec3 normals[2], float width, float extension) {
  const int corner = gl_VertexID % 6;
  const bool at_end = (0x34 >> corner & 1) != 0;
  const float side = (0x16 >> corner & 1) != 0 ? 1 : -1;

  const vec4 whole_a = view.to_clip * vec4(start, 1);
  const vec4 whole_b = view.to_clip * vec4(end, 1);
  const vec2 span = visible_span(whole_a, whole_b);
  const vec4 a = mix(whole_a, whole_b, span.x);
  const vec4 b = mix(whole_a, whole_b, span.y);
  const vec2 run = (b.xy / b.w - a.xy / a.w) * view.size / 2;
  const float run_length = length(run);
  const vec2 along = run_length > 1e-6 ? run / run_length : vec2(1, 0);

  // Half a width past each end closes the corners, and half a pixel beside each side is room for a soft edge.
  const vec2 reach = vec2((at_end ? 1 : -1) * (extension + width / 2), side * (width / 2 + 0.5));
  vec4 clip = at_end ? b : a;
  clip.xy += (along * reach.x + vec2(-along.y, along.x) * reach.y) * 2 / view.size * clip.w;
  stroke.point = mix(start, end, at_end ? span.y : span.x);
  clip.z = depth_on_planes(stroke.point, normals, clip.xy / clip.w, clip.z / clip.w, distance(start, end)) * clip.w;
  clip.z = pulled(clip, dot(stroke.point, view.forward));
  // Interpolated with the perspective and then divided by w, `place` is linear on the screen. Mesa's software driver
  // gets `noperspective` wrong on a line that runs through the middle column of the view, and drops it.
  stroke.place = vec3(reach + vec2(at_end ? run_length : 0, 0), 1) * clip.w;
  stroke.width = width;
  gl_Position = span.x <= span.y ? clip : vec4(2, 2, 2, 1);
}
