let k = 3;
let f = |a, b| a * b + k;
let g = f.curry(6);
let count = 0;
let bump = || count += 1;
bump.call(); bump.call();
let p = Fn("named");
fn named(x) { x + 100 }
let m = #{n: 2, twice: |x| x * this.n};
let compose = |f1, f2| |x| f2.call(f1.call(x));
let h = compose.call(|x| x + 1, |x| x * 10);
[f.call(2, 7), g.call(7), g(1), count, p.call(1), call(p, 2), p.name, f.is_anonymous, m.twice(21), h.call(4),
 [1, 2, 3].map(p), [1, 2, 3].map("named")]
