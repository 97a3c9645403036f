let x = 0b1011_0110;
let y = 0;
y[4..=7] = 0xFF;
y[0] = true;
y[-1] = true;
y.set_bits(2..4, 7);
y.set_bits(-2, 5, 3);
let t = 42;
t.tag = 123;
t.tag[3..5] = 2;
set_tag(t, -7);
let u = "s";
u.tag = 5;
[x[1], x[-64], x[2..6], x[60..100], x.get_bits(4..=7), x.get_bits(-60, 4), x.bits(1, 2), x.bits(1..=3), y,
 t.tag, t.tag(), tag(t), u.tag, (-1)[-1], 0b1011.bits().len()]
