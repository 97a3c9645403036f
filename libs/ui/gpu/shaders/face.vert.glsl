// A face is flat, so each of its corners can tell which side is seen, and all that is the same across it.
#include "placement.glsl"
#include "surface.glsl"

layout(location = 4) in vec3 position;
layout(location = 5) in vec3 normal;
layout(location = 6) in vec4 front_colour;
layout(location = 7) in vec4 back_colour;
layout(location = 8) in vec4 uvs;
layout(location = 9) in vec4 front_tangent;
layout(location = 10) in vec4 back_tangent;
layout(location = 11) in uint item_and_flags;

const uint kGhost = 1u << 30, kSectionFill = 1u << 31;
// The faces of the open group are taken this fraction of their depth nearer, so that they are drawn over the faces of
// closed groups in their plane; the CPU's drawing holds the same number (kOpenContextDepthBias).
const float kOpenContextDepthBias = 2e-5;

out FACE_VARYINGS;

float camera_shade(vec3 n) { return min(0.54 + 0.12 * (n.z / 2 + 0.5) + 0.34 * max(dot(n, view.light), 0), 1); }

float shade_of(vec3 n) {
  if (view.lighting == kSunlight) return sun_shade(max(dot(n, view.light), 0));
  return view.lighting == kCameraLight ? camera_shade(n) : 1;
}

vec4 colour_of(bool front, bool is_fill, bool is_faded) {
  const bool plain = view.face_colouring == kBlank || (view.face_colouring == kMonochrome && !is_fill);
  vec4 colour = plain ? (front ? view.plain_front : view.plain_back) : (front ? front_colour : back_colour);
  if (is_faded && view.face_colouring != kBlank) colour.rgb = faded(colour.rgb);
  colour.a *= view.opacity * ((item_and_flags & kGhost) != 0 ? view.ghost_opacity : 1);
  return colour;
}

// The point's place on the screen with the depth of a point that much nearer along the view.
vec4 drawn_nearer(vec3 point, vec4 clip) {
  const float depth = dot(point, view.forward);
  const vec4 nearer = view.to_clip * vec4(point - view.forward * (kOpenContextDepthBias * abs(depth)), 1);
  return clip.w > 0 && nearer.w > 0 ? vec4(clip.xy * (nearer.w / clip.w), nearer.z, nearer.w) : clip;
}

void main() {
  const vec3 point = placed(position) - view.eye;
  const vec3 outward = normalize(placed_normal(normal));
  const float facing = dot(outward, towards_eye(point));
  const bool front = surface.sides == kBothSides ? facing >= 0 : surface.sides == kFrontSide;
  const bool is_fill = (item_and_flags & kSectionFill) != 0;
  const bool is_faded = (placement_flags & kFaded) != 0 && !is_fill;
  const vec4 tangent = front ? front_tangent : back_tangent;

  face.point = point;
  // An image's rows run down, and v runs up.
  face.uv = (front ? uvs.xy : uvs.zw) * vec2(1, -1);
  face.normal = front ? outward : -outward;
  face.tangent = vec4(normalize(turning() * tangent.xyz), tangent.w * handedness());
  face.colour = colour_of(front, is_fill, is_faded);
  face.shade = shade_of(face.normal);
  const bool selected = is_selected(item_and_flags % kGhost);
  face.marks = (selected ? kMarkedSelected : 0) | (is_faded ? kMarkedFaded : 0) |
               ((item_and_flags & kGhost) != 0 ? kMarkedGhost : 0) |
               (!selected && !is_fill && is_hovered(item_and_flags % kGhost) ? kMarkedHovered : 0);
  gl_Position = view.to_clip * vec4(point, 1);
  if ((placement_flags & kOpen) != 0) gl_Position = drawn_nearer(point, gl_Position);
  gl_CullDistance[0] = surface.sides == kBothSides ? 1 : front ? facing : -facing;
}
