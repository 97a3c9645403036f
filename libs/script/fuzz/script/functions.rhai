const LIMIT = 10;
fn add(a, b) { a + b }
fn add(a) { a + 1 }
fn early(x) { if x { return 1; } 2 }
fn change(x) { x = 5; }
fn int.double() { this * 2 }
fn grow() { this.push(1); }
fn limit() { global::LIMIT * 2 }
fn fact(n) { if n <= 1 { 1 } else { n * fact(n - 1) } }
private fn hidden() { "hidden" }
fn inc() { counter += 1; }
let y = 1;
change(y);
let a = [];
a.grow();
let counter = 0;
inc!();
[add(2, 3), add(4), early(true) + early(false), y, 21.double(), a, limit(), fact(10), hidden(), counter,
 is_def_fn("add", 2), is_def_fn("add", 3), is_def_var("y"), get_fn_metadata_list("add"), type_of(add(1.5, 1))]
