let shape = #{
  kind: "rect",
  w: 3.0, h: 2.0,
  area: || this.w * this.h,
  scale: |k| { this.w *= k; this.h *= k; this },
};
shape.scale(2);
fn map.describe() { `${this.kind} ${this.area()}` }
[shape.area(), shape.describe(), shape.w, shape.kind.len()]
