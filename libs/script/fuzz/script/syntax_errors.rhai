let x = 1 +* 2;
fn f( { }
let = ;
"open
