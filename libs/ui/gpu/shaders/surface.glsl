// The material of a batch of faces; `SurfaceUniforms` is its twin.
layout(std140, binding = 1) uniform Surface {
  vec3 emission;
  float normal_scale;
  float metallic, roughness, transmission, f0;
  uint sides;
  bool textured, bumpy;
} surface;

const uint kBothSides = 0, kFrontSide = 1, kBackSide = 2;

// The side of a face that is seen.
#define FACE_VARYINGS    \
  SeenFace {             \
    vec3 point;          \
    vec2 uv;             \
    flat vec3 normal;    \
    flat vec4 tangent;   \
    flat vec4 colour;    \
    flat float shade;    \
    flat uint marks;     \
  }                      \
  face

const uint kMarkedSelected = 1, kMarkedFaded = 2, kMarkedGhost = 4, kMarkedHovered = 8;
