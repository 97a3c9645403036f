fn f(x) { if x > 2 { return x * 2; } return; }
let a = f(5);
if a == 10 { exit(a + type_of(f(1)).len()); }
return 1;
