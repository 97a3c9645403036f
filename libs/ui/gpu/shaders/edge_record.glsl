// `EdgeRecord`, which is read by hand because six vertices share each.

layout(binding = 2) uniform usamplerBuffer edges;

struct Edge {
  vec3 start, end;
  vec3 normals[2];
  vec4 colour;
  uint flags, item;
};

const uint kFree = 0, kBorder = 1, kCrease = 2, kSectionCut = 3, kKindMask = 3, kHiddenEdge = 4, kDashShift = 3;

Edge this_edge() {
  const int first = gl_VertexID / 6 * 3;
  const uvec4 a = texelFetch(edges, first), b = texelFetch(edges, first + 1), c = texelFetch(edges, first + 2);
  const vec2 middle = unpackSnorm2x16(c.y);
  return Edge(uintBitsToFloat(a.xyz), uintBitsToFloat(b.xyz),
              vec3[](vec3(unpackSnorm2x16(c.x), middle.x), vec3(middle.y, unpackSnorm2x16(c.z))), unpackUnorm4x8(a.w), b.w, c.w);
}
