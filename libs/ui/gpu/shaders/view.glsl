// What all shaders know of the frame; `ViewUniforms` is its twin. Colours are sRGB-encoded unless they are light.
// Points are measured from the eye, which keeps them precise far from the origin. Depth is reversed: near is 1.

layout(std140, binding = 0) uniform View {
  mat4 to_clip;
  mat4 from_clip;       // Its inverse, which carries planes to clip space.
  mat4 world_to_light;  // To the shadow map's clip space, with ordinary depth.
  vec3 eye;             // In the world.
  bool parallel;
  vec3 right;
  float half_width;
  vec3 up;
  float half_height;
  vec3 forward;
  float lens_shift;
  vec2 size;  // Pixels.
  float pixels_per_point;
  float target_depth;

  vec4 sky, sky_top, ground, ground_far;
  vec4 highlight;  // Alpha: how much a selected face takes of it.
  vec4 hover;      // Alpha: how much a face under the pointer takes of it.
  vec4 fade;       // Alpha: how much lies over what is outside the open group.
  vec4 fog;
  vec4 plain_front, plain_back;
  vec4 edge_colour;
  vec4 axis_colours[3];
  vec4 dashes[5];  // Two dashes and their gaps for each line style, in points.

  vec3 light;  // Towards the sun, or the light that moves with the camera.
  uint lighting;
  float direct_light, ambient_light;
  float shadow_texel;  // The width of one, as a depth of the shadow map.
  uint face_colouring;
  float fog_start, fog_end;  // Distances.
  float opacity, ghost_opacity;
  float profile_width, depth_cue_width, extension, cut_width;  // Points.
  float nearest, farthest;                                     // Depths of the scene.
  uint edge_colouring;
  uint hovered_item;  // A face of the open placement; none when it is the largest number.
} view;

const uint kCameraLight = 0, kSunlight = 1, kUnlit = 2;
const uint kOwnColours = 0, kMonochrome = 1, kBlank = 2;
const uint kByMesh = 0, kSingle = 1, kByAxis = 2;

vec3 towards_eye(vec3 point) { return view.parallel ? -view.forward : -point; }

struct Ray {
  vec3 origin;
  vec3 direction;
};

Ray ray_through(vec2 pixel) {
  const vec2 place = 2 * pixel / view.size - 1;
  const vec3 across = view.right * (place.x * view.half_width) - view.up * ((place.y + view.lens_shift) * view.half_height);
  return view.parallel ? Ray(across, view.forward) : Ray(vec3(0), normalize(view.forward + across));
}

// How far along a ray the plane z = 0 lies; not positive when it is not ahead.
float ground_distance(Ray ray) {
  return abs(ray.direction.z) < 1e-6 ? 0 : -(view.eye.z + ray.origin.z) / ray.direction.z;
}

vec3 faded(vec3 colour) { return mix(colour, view.fade.rgb, view.fade.a); }

vec3 fogged(vec3 colour, vec3 point) {
#ifdef FOG
  const float amount = (length(point) - view.fog_start) / max(view.fog_end - view.fog_start, 1e-6);
  return mix(colour, view.fog.rgb, clamp(amount, 0, 1));
#else
  return colour;
#endif
}

// A tint, with a sparse grid of dots in the full colour.
vec3 highlighted(vec3 colour, vec2 pixel) {
  const vec2 cell = floor(pixel / max(round(view.pixels_per_point), 1));
  const bool on_dot = all(lessThan(fract((cell + 0.5) / 3), vec2(0.33)));
  return mix(colour, view.highlight.rgb, on_dot ? 1 : view.highlight.a);
}

// The brightness of a surface that gets this share of the sun.
float sun_shade(float sunlight) { return view.ambient_light + view.direct_light * sunlight; }
