// The twin of the two-way walk in trace/bvh.h; a change here must be made there too.
// Ray queries of the path tracer on the graphics card: the walk of the hierarchy, the triangles and the ground.

struct Hit {
  float t, u, v;
  uint index;  // A triangle slot, GROUND or NONE.
};

vec3 inverse_direction(vec3 d) {
  vec3 inv;
  for (int a = 0; a < 3; ++a) inv[a] = abs(d[a]) < 1e-30 ? (d[a] < 0.0 ? -1e30 : 1e30) : 1.0 / d[a];
  return inv;
}

// Whether the ray meets the node's box before `limit`. Along an axis that the ray runs exactly parallel to (a
// direction component of ±0) the slab times would put its exit at 0 when it runs along the box's upper face, so
// there the ray is inside for good when its origin lies within the box, both faces included, and never otherwise.
bool enters(vec3 lo, vec3 hi, vec3 o, vec3 inv, bvec3 along, float limit) {
  for (int a = 0; a < 3; ++a) {
    if (along[a] && !(lo[a] <= o[a] && o[a] <= hi[a])) return false;
  }
  precise vec3 t1 = (lo - o) * inv;
  precise vec3 t2 = (hi - o) * inv;
  vec3 near3 = mix(min(t1, t2), vec3(-BIG), along), far3 = mix(max(t1, t2), vec3(BIG), along);
  float near = max(max(max(near3.x, near3.y), near3.z), 0.0);
  float far = min(min(min(far3.x, far3.y), far3.z), limit);
  return far * SLAB_SLACK >= near;
}

// Möller–Trumbore: the distance and the clamped barycentrics of a hit before `limit`, or a negative distance.
vec3 triangle_hit(uint slot, vec3 o, vec3 d, float limit, out float t) {
  uint at = triangle_base() + 3u * slot;
  vec3 v0 = f3(bvh_at(at)), e1 = f3(bvh_at(at + 1u)), e2 = f3(bvh_at(at + 2u));
  t = -1.0;
  precise vec3 p = cross(d, e2);
  precise float det = dot(e1, p);
  if (!(det != 0.0) || !finite(det)) return vec3(0.0);
  precise vec3 s = o - v0;
  precise float u = dot(s, p) / det;
  if (!(u >= -BARY_EPS && u <= 1.0 + BARY_EPS)) return vec3(0.0);
  precise vec3 q = cross(s, e1);
  precise float v = dot(d, q) / det;
  if (!(v >= -BARY_EPS && u + v <= 1.0 + BARY_EPS)) return vec3(0.0);
  precise float th = dot(e2, q) / det;
  if (!(th > 0.0 && th < limit)) return vec3(0.0);
  t = th;
  return vec3(clamp01(u), clamp01(v), 0.0);
}

// A node is (min, offset) and (max, axis << 16 | count); it is read once for each visit.
uint node_offset(uvec4 low) { return low.w; }
uint node_count_of(uvec4 high) { return high.w & 0xFFFFu; }
uint node_axis(uvec4 high) { return min(high.w >> 16u, 2u); }

// The walk of the hierarchy that both ray queries share, nearer child first. It stops at each triangle that the ray
// meets before `limit` and goes on from there when asked again, so that what a shadow ray does at a surface stays out
// of the walk's loops: a device that runs many rays in step runs a loop's whole body for each of them.
uint walk_stack[STACK_SIZE];
int walk_depth, walk_steps;
uint walk_at, walk_next, walk_end;  // The node to visit, and the leaf's triangles still to test.
bool walk_have;
vec3 walk_inv;
bvec3 walk_along;

void walk_begin(vec3 o, vec3 d) {
  walk_have = node_count() != 0u && finite3(o) && finite3(d);
  walk_inv = inverse_direction(d);
  walk_along = equal(d, vec3(0.0));
  walk_depth = walk_steps = 0;
  walk_at = walk_next = walk_end = 0u;
}

// The next triangle that the ray meets before `limit`, in the walk's order; false when there is none.
bool walk_on(vec3 o, vec3 d, float limit, out Hit hit) {
  hit = Hit(limit, 0.0, 0.0, NONE);
  uint nodes = node_count();
  while (true) {
    while (walk_next < walk_end) {
      uint k = walk_next++;
      float t;
      vec3 uv = triangle_hit(k, o, d, limit, t);
      if (t > 0.0) {
        hit = Hit(t, uv.x, uv.y, k);
        return true;
      }
    }
    if (!walk_have || walk_steps >= MAX_STEPS) return false;
    ++walk_steps;
    uint at = walk_at;
    uvec4 low = uvec4(0u), high = uvec4(0u);
    if (at < nodes) {
      low = bvh_at(2u * at);
      high = bvh_at(2u * at + 1u);
    }
    if (at < nodes && enters(f3(low), f3(high), o, walk_inv, walk_along, limit)) {
      uint count = node_count_of(high);
      if (count == 0u) {
        uint first = at + 1u, second = at + node_offset(low);
        if (walk_inv[node_axis(high)] < 0.0) {
          uint swap = first;
          first = second;
          second = swap;
        }
        if (walk_depth < STACK_SIZE) walk_stack[walk_depth++] = second;
        walk_at = first;
        continue;
      }
      walk_next = node_offset(low);
      walk_end = walk_next + count;
    }
    walk_have = walk_depth > 0;
    if (walk_have) walk_at = walk_stack[--walk_depth];
  }
  return false;
}

// Where a ray going down meets the plain ground, or a negative distance.
float ground_hit(vec3 o, vec3 d) {
  if (!flag(FLAG_GROUND) || !(d.z < 0.0) || !(o.z > ground_z())) return -1.0;
  float t = (ground_z() - o.z) / d.z;
  return t > 0.0 && finite(t) ? t : -1.0;
}

Hit closest(vec3 o, vec3 d) {
  float tg = ground_hit(o, d);
  Hit ground = tg > 0.0 ? Hit(tg, 0.0, 0.0, GROUND) : Hit(BIG, 0.0, 0.0, NONE);
  Hit hit = Hit(ground.t, 0.0, 0.0, NONE), next;
  walk_begin(o, d);
  while (walk_on(o, d, hit.t, next)) hit = next;
  return hit.index == NONE ? ground : hit;
}
