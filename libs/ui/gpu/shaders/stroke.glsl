// A line of any width, as two triangles on the screen.

#define STROKE_VARYINGS                                                                      \
  Stroke {                                                                                   \
    vec3 point;                                                                              \
    noperspective vec2 place; /* In pixels: along the line from its start, and across it. */ \
    flat vec4 colour;                                                                        \
    flat vec4 dashes; /* Two dashes and their gaps, in pixels; all 0 for a solid line. */    \
    flat float width; /* Pixels. */                                                          \
  }                                                                                          \
  stroke
