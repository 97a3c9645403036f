let m = #{b: true, a: 1, "spaced key": [1, 2], nested: #{deep: #{deeper: ()}}};
m.c = 3;
m["d"] = #{};
m.nested.deep.deeper = "set";
m.a += 41;
let k = m.keys();
let v = m.values();
let r = m.remove("b");
m.mixin(#{e: 5});
m += #{f: 6};
let n = m.filter(|key, value| type_of(value) == "i64");
m.set("g", 7);
m.fill_with(#{h: 8, a: 0});
[m, k, v, r, n, m.len(), m.missing, m?.missing?.deeper, "a" in m, m.contains("c"), m.get("a"), m.get("zz"),
 m == #{}, #{x: 1} != #{x: 2}, m.is_empty(), #{}.len()]
