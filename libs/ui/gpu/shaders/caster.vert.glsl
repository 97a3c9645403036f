// Faces, or edges, as the sun sees them.
#include "placement.glsl"

#ifdef EDGES
#include "edge_record.glsl"
#else
layout(location = 4) in vec3 position;
#endif

void main() {
#ifdef EDGES
  const vec3 position = gl_VertexID % 2 == 0 ? this_edge().start : this_edge().end;
#endif
  gl_Position = view.world_to_light * vec4(placed(position), 1);
}
