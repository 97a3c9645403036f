// The twin of render/light/ground_patchwork.cpp; a change here must be made there too.
// The fields that break up the default grass of the ground, worked out as the processor's renderer works them out
// (`ground_patchwork_tint`): the same hash, cells, noise and tints, at a ground point in metres, so that both tracers
// show the same landscape, its narrow borders included.

// FIELD_SIZE, FARTHEST_FIELD and the tints (FIELD_CROPS, FIELD_BORDER, WOODLAND) come ahead of the shader's text,
// from the processor's side (render/light/ground_patchwork.h).

// A number in [0, 1) for a lattice cell, whose coordinates are whole numbers; `salt` tells the uses apart.
float field_random(float i, float j, uint salt) {
  uint h = (uint(int(i)) * 0x8da6b343u) ^ (uint(int(j)) * 0xd8163841u) ^ salt;
  h = (h ^ (h >> 15u)) * 0x2c1b3c6du;
  h = (h ^ (h >> 12u)) * 0x297a2d39u;
  return float((h >> 8u) ^ (h >> 23u)) * (1.0 / 16777216.0);
}

float towards(float a, float b, float t) { return a + (b - a) * t; }
vec3 towards3(vec3 a, vec3 b, float t) { return a + (b - a) * t; }
float ease01(float t) {
  t = clamp01(t);
  return t * t * (3.0 - 2.0 * t);
}

float field_noise(float x, float y, uint salt) {
  float i = floor(x), j = floor(y);
  float tx = x - i, ty = y - j;
  float fx = tx * tx * tx * (tx * (6.0 * tx - 15.0) + 10.0);
  float fy = ty * ty * ty * (ty * (6.0 * ty - 15.0) + 10.0);
  float below = towards(field_random(i, j, salt), field_random(i + 1.0, j, salt), fx);
  float above = towards(field_random(i, j + 1.0, salt), field_random(i + 1.0, j + 1.0, salt), fx);
  return towards(below, above, fy);
}

// The crop of the nearest field, turned towards the border's colour within six metres of its edge.
vec3 field_tint(float x, float y) {
  float px = x / FIELD_SIZE + 0.37, py = y / FIELD_SIZE + 0.41;
  float first = BIG, second = BIG;
  vec2 nearest = vec2(0.0);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      vec2 cell = vec2(floor(px) + float(dx), floor(py) + float(dy));
      vec2 feature = vec2(cell.x + 0.1 + 0.8 * field_random(cell.x, cell.y, 0xf7857f9bu),
                          cell.y + 0.1 + 0.8 * field_random(cell.x, cell.y, 0xc2a032bau));
      float distance = sqrt((feature.x - px) * (feature.x - px) + (feature.y - py) * (feature.y - py));
      if (distance < first) {
        second = first;
        first = distance;
        nearest = cell;
      } else if (distance < second) {
        second = distance;
      }
    }
  }
  vec3 tint = FIELD_CROPS[uint(field_random(nearest.x, nearest.y, 0x8dbae5d9u) * float(FIELD_CROPS.length()))];
  float to_border = (second - first) * 0.5 * FIELD_SIZE;
  return towards3(tint, FIELD_BORDER, (1.0 - ease01((to_border - 1.5) / 4.5)) * 0.7);
}

// The factor that turns plain grass into fields, woods and a faint mottle; 1 beyond the farthest fields.
vec3 ground_fields_tint(vec2 metres) {
  if (!(abs(metres.x) <= FARTHEST_FIELD && abs(metres.y) <= FARTHEST_FIELD)) return vec3(1.0);
  float region = field_noise(metres.x / 900.0, metres.y / 900.0, 0x6150195du);
  float mottle = field_noise(metres.x / 40.0, metres.y / 40.0, 0xba25b255u);
  float wooded = ease01((region - 0.38) / (0.28 - 0.38));
  float warmth = (region - 0.5) * 0.25;
  vec3 tint = towards3(field_tint(metres.x, metres.y), WOODLAND, wooded) * (1.0 + (mottle - 0.5) * 0.12);
  return clamp(tint * vec3(1.0 + warmth, 1.0, 1.0 - 0.5 * warmth), 0.5, 1.6);
}
