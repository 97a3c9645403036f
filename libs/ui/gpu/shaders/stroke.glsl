// A line of any width, as two triangles on the screen.

#define STROKE_VARYINGS                                                                    \
  Stroke {                                                                                 \
    vec3 point;                                                                            \
    vec3 place; /* Pixels along the line and across it, times w; and w. */                 \
    flat vec4 colour;                                                                      \
    flat vec4 dashes; /* Two dashes and their gaps, in pixels; all 0 for a solid line. */  \
    flat float width; /* Pixels. */                                                        \
  }                                                                                        \
  stroke
