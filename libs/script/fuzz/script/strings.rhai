let s = "a\tb\x41\u00e9\U0001F600\\\"";
let raw = #"raw \n "#;
let x = 42;
let t = `x = ${x} and ${x + 1}, nested ${ `in ${[1, 2].len()}` } ``tick``
second line`;
let c = 'é';
let m = "multi\
 line";
[s, raw, t, c, m, "abc" < "abd", "a" + 1 + 'b' + 2.5 + true + (), s.len(), s.bytes, "hello"[1], "hello"[-1],
 'b' in "abc", "bc" in "abc", "x" == 'x']
