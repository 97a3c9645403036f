let s = "  Hello, World  ";
s.trim();
let parts = s.split(", ");
let u = s.to_upper();
let l = s.to_lower();
s.pad(16, '*');
s.replace("World", "Garden");
s.truncate(12);
let w = "héllo wörld";
[s, parts, u, l, w.sub_string(6, 5), w.sub_string(-5), w.index_of('l'), w.index_of("wö", 2), w.contains("llo"),
 w.starts_with("hé"), w.ends_with("ld"), w.chars(), w.chars(1..3), w.chars(-2), w.split(' ', 1), w.split_rev(" "),
 w.to_blob(), w.crop(2, 3), "a,b,,c".split(","), w.get(1), w.remove('l'), "".is_empty(),
 to_string(42), 42.to_string(), to_debug("a"), "Abc".make_upper(), w.clear(), w.len()]
