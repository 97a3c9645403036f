let x = -17;
[x.abs(), x.sign(), x.is_odd(), x.is_even(), x.is_zero(), 10.0.sqrt(), 2.0.exp(),
 1.0.ln(), 100.0.log(), 8.0.log(2.0), 0.5.sin(), 0.5.cos(), 1.0.tan(), 0.5.asin(), 1.0.atan(2.0),
 2.5.floor(), 2.5.ceiling(), 2.5.round(), (-2.5).int(), 2.75.fraction(), (0.0 / 0.0).is_nan(), (1.0 / 0.0).is_infinite(),
 parse_int("ff", 16), parse_int("-42"), parse_float("2.5e3"), 255.to_hex(), 8.to_octal(), 5.to_binary(),
 17.0 % 5.0, 2.0 ** 0.5, 3.to_float() / 2]
