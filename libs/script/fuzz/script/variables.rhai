let a;
let b = 1;
const C = [1, 2];
let a = 2;
b += 1; b -= 3; b *= 4; b /= 2; b %= 3; b **= 2; b <<= 3; b >>= 1; b &= 0xF; b |= 0x30; b ^= 1;
let s = "ab"; s += "cd"; s += 'e';
let f = 1.5; f += 1; f -= 0.25; f *= 2; f /= 4;
let n = 0; let t = "a"; t += { n += 1; "b" };
let arr = [1, 2]; arr[0] += 10; arr[-1] *= 3;
let x = (); let y = x?.field; let z = x?[0];
[a, b, C, s, f, n, t, arr, y, z, global::C]
