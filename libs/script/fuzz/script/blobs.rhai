let b = blob(4, 1);
b[0] = 255;
b[-1] = 0x7F;
b.push(9);
b += blob(2, 3);
b.insert(1, 42);
let c = b.extract(1..3);
b.write_le(0, 4, 0x01020304);
b.write_be(4, 2, -1);
b.write_utf8(0, 3, "héllo");
let f = blob(8);
f.write_le(0, 8, 1.5);
[b, c, b.len(), b[0], b[-1], b.parse_le_int(0, 4), b.parse_be_int(0, 4), f.parse_le_float(0, 8), b.to_array(),
 b.as_string(), b.contains(9), b.pop(), b.shift(), b.drain(0, 2), b.split(1), blob(), "abc".to_blob()]
