let r = 1..5;
let ri = 1..=5;
let now = timestamp();
[type_of(1), type_of(1.0), type_of('a'), type_of(""), type_of([]), type_of(#{}), type_of(()), type_of(r),
 type_of(ri), type_of(Fn("f")), type_of(blob()), type_of(now), r.start, r.end, ri.is_inclusive, r.is_exclusive,
 r.contains(3), 5 in r, 5 in ri, now.elapsed >= 0.0, (now - now), now < now + 1,
 () ?? 5, 1 ?? 5, true ^ true, 3 in [1, 2, 3], "a" in #{a: 1}]
