let b = blob(10);
b.pad(100000, 0);
b.len()
