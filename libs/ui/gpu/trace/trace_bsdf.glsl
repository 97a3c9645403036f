// The twin of trace/bsdf.h and trace/bsdf.cpp; a change here must be made there too.
// The BSDF of the path tracer on the graphics card: its lobes, their tables and its sampling.

struct Bsdf {
  vec3 base;
  float metallic, alpha, transmission, eta, roughness, f0d;
  bool delta, thin, glass, inside;
  float spec, diff, trans, ms, e_o;
};

// The tables are two squares of ENERGY_TABLE_SIZE² values, by roughness (rows) and cosine, then a row of averages.
const uint ENERGY_LAST = ENERGY_TABLE_SIZE - 1u;

float energy_table(uint block, float r, float mu) {
  uint base = P.u[4].z + block * ENERGY_TABLE_SIZE * ENERGY_TABLE_SIZE;
  float fr = finite(r) ? clamp01(r) * float(ENERGY_LAST) : 0.0;
  float fm = finite(mu) ? clamp01(mu) * float(ENERGY_LAST) : 0.0;
  uint ir = min(uint(floor(fr)), ENERGY_LAST - 1u), im = min(uint(floor(fm)), ENERGY_LAST - 1u);
  float tr = fr - float(ir), tm = fm - float(im);
  const uint n = ENERGY_TABLE_SIZE;
  float row0 = tables[base + ir * n + im] * (1.0 - tm) + tables[base + ir * n + im + 1u] * tm;
  float row1 = tables[base + (ir + 1u) * n + im] * (1.0 - tm) + tables[base + (ir + 1u) * n + im + 1u] * tm;
  return row0 * (1.0 - tr) + row1 * tr;
}

float energy(float r, float mu) { return energy_table(0u, r, mu); }
float energy_b(float r, float mu) { return energy_table(1u, r, mu); }
float energy_schlick(float r, float mu, float f0) { return clamp01(energy_b(r, mu) + f0 * (energy(r, mu) - energy_b(r, mu))); }

float energy_avg(float r) {
  uint base = P.u[4].z + 2u * ENERGY_TABLE_SIZE * ENERGY_TABLE_SIZE;
  float f = finite(r) ? clamp01(r) * float(ENERGY_LAST) : 0.0;
  uint i = min(uint(floor(f)), ENERGY_LAST - 1u);
  float t = f - float(i);
  return tables[base + i] * (1.0 - t) + tables[base + i + 1u] * t;
}

float pow5(float m) { return m * m * m * m * m; }
float schlick(float f0, float c) { return f0 + (1.0 - f0) * pow5(clamp01(1.0 - c)); }
vec3 schlick3(vec3 f0, float c) { return f0 + (vec3(1.0) - f0) * pow5(clamp01(1.0 - c)); }

float fresnel_dielectric(float cos_i, float eta) {
  float c = clamp01(cos_i);
  if (eta <= 0.0 || abs(eta - 1.0) < 1e-6) return 0.0;
  float s2 = (1.0 - c * c) / (eta * eta);
  if (s2 >= 1.0) return 1.0;
  float ct = sqrt(max(1.0 - s2, 0.0));
  float r_par = (eta * c - ct) / (eta * c + ct);
  float r_perp = (c - eta * ct) / (c + eta * ct);
  float r = (r_par * r_par + r_perp * r_perp) / 2.0;
  return finite(r) ? clamp01(r) : 1.0;
}

float f_diel(Bsdf b, float k) {
  float r = 0.0;
  if (b.glass && !b.thin) {
    r = fresnel_dielectric(k, b.eta);
  } else if (b.f0d > 0.0) {
    r = schlick(b.f0d, k);
  }
  return b.glass && b.thin ? 2.0 * r / (1.0 + r) : r;
}

vec3 f_spec(Bsdf b, float k) { return vec3(f_diel(b, k) * (1.0 - b.metallic)) + schlick3(b.base, k) * b.metallic; }

float spec_albedo_diel(Bsdf b, float mu) {
  if (b.delta || b.glass || b.f0d <= 0.0) return f_diel(b, mu);
  return energy_schlick(b.roughness, mu, b.f0d);
}

float diffuse_weight(Bsdf b, float mu) {
  if (b.inside) return 0.0;
  return (1.0 - b.metallic) * (1.0 - b.transmission) * (1.0 - spec_albedo_diel(b, mu));
}

float spec_albedo_metal(Bsdf b, float mu) {
  if (b.delta) return lum(schlick3(b.base, mu));
  float e = energy(b.roughness, mu), bb = energy_b(b.roughness, mu);
  return lum(vec3(bb) + b.base * (e - bb));
}

vec3 ms_color(Bsdf b) {
  float e_avg = energy_avg(b.roughness);
  float norm = PI * max(1.0 - e_avg, 1e-4);
  vec3 fa = b.base + (vec3(1.0) - b.base) / 21.0;
  return fa * fa * e_avg / max(vec3(1.0) - fa * (1.0 - e_avg), vec3(1e-4)) / norm;
}

Bsdf bsdf_new(Shade s, bool entering, bool thin) {
  Bsdf b;
  float r = clamp01(s.roughness);
  float ior = finite(s.ior) ? clamp(s.ior, 1.0, MAX_IOR) : DEFAULT_IOR;
  float f = (ior - 1.0) / (ior + 1.0);
  b.base = s.base;
  b.metallic = s.metallic;
  b.roughness = r;
  b.glass = s.transmission > 0.0;
  b.alpha = max(r * r, MIN_GGX_ALPHA);
  b.delta = r < MIN_ROUGHNESS;
  b.transmission = clamp01(s.transmission);
  b.eta = thin || entering ? ior : 1.0 / ior;
  b.thin = thin;
  b.inside = b.glass && !thin && !entering;
  b.f0d = f * f;
  b.spec = 1.0;
  b.diff = b.trans = b.ms = 0.0;
  b.e_o = 1.0;
  return b;
}

Bsdf bsdf_prepare(Bsdf b, vec3 wo) {
  float m = b.metallic;
  float f = f_diel(b, wo.z);
  float lb = clamp01(lum(b.base));
  b.e_o = b.delta ? 1.0 : energy(b.roughness, wo.z);
  float spec = (1.0 - m) * spec_albedo_diel(b, wo.z) + m * spec_albedo_metal(b, wo.z);
  float diff = diffuse_weight(b, wo.z) * lb;
  float trans = (1.0 - m) * b.transmission * (1.0 - f) * max(lb, MIN_TRANSMISSION_WEIGHT);
  float ms = 0.0;
  if (m > 0.0 && b.e_o < 1.0) ms = m * (1.0 - b.e_o) * lum(ms_color(b) * (PI * (1.0 - energy_avg(b.roughness))));
  float total = spec + diff + trans + ms;
  if (!(total > 0.0) || !finite(total)) {
    spec = 1.0;
    diff = trans = ms = 0.0;
  } else {
    spec = spec != 0.0 ? max(spec / total, MIN_LOBE_SHARE) : 0.0;
    diff = diff != 0.0 ? max(diff / total, MIN_LOBE_SHARE) : 0.0;
    trans = trans != 0.0 ? max(trans / total, MIN_LOBE_SHARE) : 0.0;
    ms = ms != 0.0 ? max(ms / total, MIN_LOBE_SHARE) : 0.0;
    float sum = spec + diff + trans + ms;
    spec /= sum;
    diff /= sum;
    trans /= sum;
    ms /= sum;
  }
  b.spec = spec;
  b.diff = diff;
  b.trans = trans;
  b.ms = ms;
  return b;
}

bool is_pure_delta(Bsdf b) { return b.delta && b.diff <= 0.0 && b.ms <= 0.0; }

vec3 bsdf_albedo(Bsdf b) {
  float m = b.metallic;
  return min(vec3(b.f0d * (1.0 - m)) + b.base * m + b.base * (1.0 - m) * (1.0 - b.f0d), vec3(1.0));
}

float ggx_d(vec3 h, float a) {
  float a2 = a * a;
  float k = h.z * h.z * (a2 - 1.0) + 1.0;
  float d = a2 / (PI * k * k);
  return finite(d) ? d : 0.0;
}

float ggx_lambda(vec3 w, float a) {
  float z2 = w.z * w.z;
  if (z2 <= 0.0) return BIG;
  return (-1.0 + sqrt(1.0 + a * a * (1.0 - z2) / z2)) / 2.0;
}

float ggx_g1(vec3 w, float a) { return 1.0 / (1.0 + ggx_lambda(w, a)); }

float ggx_g2(vec3 wo, vec3 wi, float a) {
  float g = 1.0 / (1.0 + ggx_lambda(wo, a) + ggx_lambda(wi, a));
  return finite(g) ? g : 0.0;
}

float d_visible(vec3 wo, vec3 h, float a) {
  if (wo.z <= 0.0) return 0.0;
  return ggx_g1(wo, a) * max(dot(wo, h), 0.0) * ggx_d(h, a) / wo.z;
}

vec3 sample_vndf(vec3 wo, float a, float u1, float u2) {
  vec3 vh = unit_or(vec3(a * wo.x, a * wo.y, wo.z), vec3(0.0, 0.0, 1.0));
  float len2 = vh.x * vh.x + vh.y * vh.y;
  vec3 t1 = len2 > 0.0 ? vec3(-vh.y, vh.x, 0.0) * (1.0 / sqrt(len2)) : vec3(1.0, 0.0, 0.0);
  vec3 t2 = cross(vh, t1);
  float r = sqrt(u1), phi = 2.0 * PI * u2;
  float p1 = r * cos(phi);
  float s = (1.0 + vh.z) / 2.0;
  float p2 = (1.0 - s) * sqrt(max(1.0 - p1 * p1, 0.0)) + s * r * sin(phi);
  vec3 nh = t1 * p1 + t2 * p2 + vh * sqrt(max(1.0 - p1 * p1 - p2 * p2, 0.0));
  return unit_or(vec3(a * nh.x, a * nh.y, max(nh.z, 1e-6)), vec3(0.0, 0.0, 1.0));
}

vec3 reflect_about(vec3 w, vec3 n) { return n * (2.0 * dot(w, n)) - w; }

bool refract_dir(vec3 w, vec3 n, float eta, out vec3 r) {
  float ci = dot(n, w);
  float s2 = max(1.0 - ci * ci, 0.0) / (eta * eta);
  r = vec3(0.0);
  if (s2 >= 1.0) return false;
  float ct = sqrt(1.0 - s2);
  vec3 t = w * (-1.0 / eta) + n * (ci / eta - ct);
  float l = length(t);
  if (!finite(l) || !(l > 1e-30)) return false;
  r = t * (1.0 / l);
  return true;
}

// The microfacet reflection from wo into wi, both above the surface: x is D G2 / (4 cos o cos i), y the density of
// drawing wi through a visible normal, z the cosine between wo and the half vector; all 0 where there is no half
// vector or wo faces away from it.
vec3 reflection_lobe(vec3 wo, vec3 wi, float alpha) {
  vec3 sum = wo + wi;
  float l = length(sum);
  if (!finite(l) || !(l > 1e-30)) return vec3(0.0);
  vec3 h = sum * (1.0 / l);
  float k = dot(wo, h);
  if (!(k > 0.0)) return vec3(0.0);
  float d = ggx_d(h, alpha);
  return vec3(d * ggx_g2(wo, wi, alpha) / (4.0 * wo.z * wi.z), d_visible(wo, h, alpha) / (4.0 * k), k);
}

// The value of the rough lobes for o → i, with the density of drawing i in the w component.
vec4 bsdf_eval(Bsdf b, vec3 wo, vec3 wi) {
  if (wo.z <= 0.0 || wi.z == 0.0) return vec4(0.0);
  vec3 f = vec3(0.0);
  float pdf = 0.0;
  float m = b.metallic;
  if (wi.z > 0.0) {
    if (b.diff > 0.0) {
      f += b.base * (diffuse_weight(b, wo.z) / PI);
      pdf += b.diff * wi.z / PI;
    }
    if (b.ms > 0.0) {
      f += ms_color(b) * (m * (1.0 - b.e_o) * (1.0 - energy(b.roughness, wi.z)));
      pdf += b.ms * wi.z / PI;
    }
    if (!b.delta && b.spec > 0.0) {
      vec3 lobe = reflection_lobe(wo, wi, b.alpha);
      if (lobe.z > 0.0) {
        f += f_spec(b, lobe.z) * lobe.x;
        pdf += b.spec * lobe.y;
      }
    }
  } else if (!b.delta && b.trans > 0.0) {
    vec3 tint = b.base * ((1.0 - m) * b.transmission);
    if (b.thin) {
      // Thin glass lets through what it would reflect, mirrored through its sheet.
      vec3 lobe = reflection_lobe(wo, vec3(wi.x, wi.y, -wi.z), b.alpha);
      if (lobe.z > 0.0) {
        f += tint * ((1.0 - f_diel(b, lobe.z)) * lobe.x);
        pdf += b.trans * lobe.y;
      }
    } else {
      vec3 h = unit_or(wo + wi * b.eta, vec3(0.0, 0.0, 1.0));
      if (h.z < 0.0) h = -h;
      float co = dot(wo, h), ci = dot(wi, h);
      if (co > 0.0 && ci < 0.0) {
        float dd = ci + co / b.eta;
        if (dd * dd > 1e-12) {
          float fr = fresnel_dielectric(co, b.eta);
          float d = ggx_d(h, b.alpha);
          f += tint * ((1.0 - fr) * d * ggx_g2(wo, wi, b.alpha) * abs(ci * co) / (abs(wi.z) * wo.z * dd * dd));
          pdf += b.trans * d_visible(wo, h, b.alpha) * abs(ci) / (dd * dd);
        }
      }
    }
  }
  pdf = max(pdf, 0.0);
  return vec4(sanitize(f), finite(pdf) ? pdf : 0.0);
}

struct BsdfSample {
  vec3 wi;
  vec3 weight;
  float pdf;
  bool delta;
};

bool bsdf_sample(Bsdf b, vec3 wo, float u0, float u1, float u2, out BsdfSample drawn) {
  drawn = BsdfSample(vec3(0.0), vec3(0.0), 0.0, false);
  if (wo.z <= 0.0) return false;
  vec3 wi;
  if (u0 < b.spec) {
    if (b.delta) {
      drawn = BsdfSample(vec3(-wo.x, -wo.y, wo.z), f_spec(b, wo.z) / b.spec, 0.0, true);
      return true;
    }
    wi = reflect_about(wo, sample_vndf(wo, b.alpha, u1, u2));
    if (wi.z <= 0.0) return false;
  } else if (u0 < b.spec + b.diff + b.ms) {
    vec3 d = concentric_disk(u1, u2);
    wi = vec3(d.x, d.y, sqrt(max(1.0 - d.x * d.x - d.y * d.y, 0.0)));
  } else {
    vec3 tint = b.base * ((1.0 - b.metallic) * b.transmission);
    if (b.delta) {
      float fr;
      if (b.thin) {
        wi = -wo;
        fr = f_diel(b, wo.z);
      } else {
        fr = fresnel_dielectric(wo.z, b.eta);
        if (!refract_dir(wo, vec3(0.0, 0.0, 1.0), b.eta, wi)) return false;
      }
      drawn = BsdfSample(wi, sanitize(tint * ((1.0 - fr) / max(b.trans, 1e-6))), 0.0, true);
      return true;
    }
    vec3 h = sample_vndf(wo, b.alpha, u1, u2);
    if (b.thin) {
      vec3 r = reflect_about(wo, h);
      if (r.z <= 0.0) return false;
      wi = vec3(r.x, r.y, -r.z);
    } else {
      if (!refract_dir(wo, h, b.eta, wi) || wi.z >= 0.0) return false;
    }
  }
  vec4 e = bsdf_eval(b, wo, wi);
  if (!(e.w > 1e-8) || !finite(e.w)) return false;
  drawn = BsdfSample(wi, sanitize(e.xyz * (abs(wi.z) / e.w)), e.w, false);
  return true;
}
