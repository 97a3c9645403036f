// The axes and the guides, one `GuideRecord` to an instance.
#include "stroke_corner.glsl"

layout(location = 0) in vec3 start;
layout(location = 1) in vec3 end;
layout(location = 2) in vec4 colour;
layout(location = 3) in vec3 pen;  // The width and the period of the dashes, in pixels, and how far into one it starts.

void main() {
  place_corner(start, end, level_normals(end - start), pen.x, 0);
  stroke.place.x += pen.z * stroke.place.z;
  stroke.colour = colour;
  stroke.dashes = vec4(pen.y, pen.y, 0, 0) / 2;
}
