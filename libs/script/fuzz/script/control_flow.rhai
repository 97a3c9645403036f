let x = 5;
let kind = if x > 3 { "big" } else if x > 1 { "some" } else { "small" };
let none = if false { 1 };
let s = 0;
for i in 0..5 { s += i; }
for i in range(0, 10, 3) { s += i; }
for i in 10..=1 { s -= 1; }
for (c, i) in "abc" { s += i; }
for (v, i) in [4, 7, 9] { if v == 7 { continue; } s += v * i; }
let found = for v in [4, 7, 9] { if v > 5 { break v * 2; } };
let i = 0;
let lv = loop { i += 1; if i == 3 { break i * 10; } };
while i < 10 { i += 1; if i % 2 == 0 { continue; } }
do { i -= 1; } while i > 5;
do { i += 1; } until i >= 8;
let w = switch x { 1 => "one", 2 | 3 => "few", 7 if x > 100 => "huge", 4..6 => "range", _ => "many" };
let sw = switch "b" { "a" => 1, "b" => { let y = 2; y * 2 }, _ => () };
{ let shadow = 1; let shadow = shadow + 1; s += shadow; }
let result = [kind, none, s, found, lv, i, w, sw, switch 1.0 { 1 => "int", _ => "other" }];
result
