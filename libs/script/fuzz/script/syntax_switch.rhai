let x = 7;
switch x { n if x > 5 => "big", _ => "small" }
