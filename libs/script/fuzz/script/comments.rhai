// a line comment
/* a block /* nested */ comment */
/// a doc comment
fn documented() { 1 } //! inner
let x = /* inline */ documented(); // trailing
x
