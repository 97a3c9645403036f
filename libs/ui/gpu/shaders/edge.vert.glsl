// The edges of the model, in the widths, colours and dashes of its style.
#include "edge_record.glsl"
#include "placement.glsl"
#include "stroke_corner.glsl"

const vec4 kHiddenDashes = vec4(3.85, 3.15, 0, 0), kBackDashes = vec4(4, 4, 0, 0);

// The border of a surface is a profile, and so is an edge whose faces turn one to the viewer and one away.
bool is_profile(Edge edge, vec3 middle) {
  if ((edge.flags & kKindMask) != kCrease) return (edge.flags & kKindMask) == kBorder;
  const vec3 to_eye = normalize(towards_eye(middle));
  const float first = dot(placed_normal(edge.normals[0]), to_eye);
  const float second = dot(placed_normal(edge.normals[1]), to_eye);
  return min(first, second) < -1e-9 && max(first, second) > 1e-9;
}

float width_of(Edge edge, vec3 middle) {
  const float away = (dot(middle, view.forward) - view.nearest) / max(view.farthest - view.nearest, 1e-6);
  const float width = view.depth_cue_width > 0 ? mix(view.depth_cue_width, 1, clamp(away, 0, 1)) : 1;
  return view.profile_width > width && is_profile(edge, middle) ? view.profile_width : width;
}

vec3 colour_of(Edge edge, vec3 run) {
  vec3 colour = view.edge_colouring == kByMesh ? edge.colour.rgb : view.edge_colour.rgb;
  for (int axis = 0; axis < 3; ++axis) {
    if (view.edge_colouring == kByAxis && abs(run[axis]) > 0.9999 * length(run)) colour = view.axis_colours[axis].rgb;
  }
  return (placement_flags & kFaded) != 0 ? faded(colour) : colour;
}

void main() {
  const Edge edge = this_edge();
  const vec3 start = placed(edge.start) - view.eye;
  const vec3 end = placed(edge.end) - view.eye;
  const bool is_cut = (edge.flags & kKindMask) == kSectionCut;
  const bool selected = is_selected(edge.item);
  const float width = is_cut ? view.cut_width : width_of(edge, (start + end) / 2) + (selected ? 1 : 0);
  // A plane's side does not matter, so the normals need no handedness.
  const mat3 to_placed = normal_turning();
  const vec3 normals[2] = (edge.flags & kKindMask) == kFree
                              ? level_normals(end - start)
                              : vec3[2](to_placed * edge.normals[0], to_placed * edge.normals[1]);
  place_corner(start, end, normals, max(width, 1) * view.pixels_per_point,
               is_cut ? 0 : view.extension * view.pixels_per_point);

  stroke.colour = vec4(is_cut ? edge.colour.rgb : selected ? view.highlight.rgb : colour_of(edge, end - start), 1);
#ifdef BACK_EDGES
  stroke.dashes = kBackDashes;
#else
  stroke.dashes = (edge.flags & kHiddenEdge) != 0 ? kHiddenDashes : view.dashes[edge.flags >> kDashShift];
#endif
  stroke.dashes *= view.pixels_per_point;
}
