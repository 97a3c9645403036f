print("plain line");
print(42);
print([1, #{a: ()}, 'c']);
debug("with position");
debug(#{nested: [1.5, "s"]});
let long = "x";
for i in 0..13 { long += long; };
print(long);
for i in 0..20 { print(`line ${i}`); }
to_debug(1.0) + to_string('c')
