fn check(v) { if v < 0 { throw `negative: ${v}`; } v }
check(3);
check(-1)
