// Where a mesh is shown, and what of it is selected. Each instance of a draw is one placement.

layout(location = 0) in vec4 transform_x;  // The rows of its transform.
layout(location = 1) in vec4 transform_y;
layout(location = 2) in vec4 transform_z;
layout(location = 3) in uint placement_flags;

const uint kFaded = 1, kOpen = 2, kAllSelected = 4;

// One bit for each face, and then each line, of the open placement.
layout(binding = 1) uniform usamplerBuffer selection;

vec3 placed(vec3 point) { return vec4(point, 1) * mat3x4(transform_x, transform_y, transform_z); }

mat3 turning() { return transpose(mat3(transform_x.xyz, transform_y.xyz, transform_z.xyz)); }

float handedness() { return determinant(turning()) < 0 ? -1.0 : 1.0; }

// What carries a normal, up to its length and its sign.
mat3 normal_turning() {
  const mat3 m = turning();
  return mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
}

// Not of unit length.
vec3 placed_normal(vec3 normal) { return normal_turning() * normal * handedness(); }

bool is_hovered(uint item) {
  return (placement_flags & kOpen) != 0 && item == view.hovered_item;
}

bool is_selected(uint item) {
  if ((placement_flags & kOpen) == 0) return (placement_flags & kAllSelected) != 0;
  return (texelFetch(selection, int(item / 128))[item / 32 % 4] >> (item % 32) & 1u) != 0;
}
