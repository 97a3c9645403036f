let a = [3, 1, 2, "x", 'y', 2.5, (), [4, [5]], #{k: 1}];
a[-1].k += 1;
a[7][1][0] = 6;
a.push(true);
a += [9];
let b = a.extract(0, 3);
b.sort();
let c = [5, 3, 8, 1].sort(|x, y| y - x);
let d = [1, 2, 3, 4, 5, 6];
let e = d.drain(|x, i| i % 2 == 1);
d.retain(|x| x > 2);
d.insert(0, 0); d.insert(-1, 7); d.pop(); d.shift(); d.append([1, 1, 2]); d.dedup(); d.reverse();
d.splice(1, 2, [7, 8, 9]); d.pad(10, 0); d.truncate(8); d.chop(6);
[a, b, c, d, e, a.len(), a[2], 3 in d, 4 !in d, d.index_of(8), d.contains(7), d.is_empty(), d.split(2),
 [1, 2, 3].map(|x, i| x * i), [1, 2, 3, 4].filter(|x| x % 2 == 0), [1, 2, 3].reduce(|s, x| s + x, 0),
 [1, 2, 3].reduce_rev(|s, x| s * 10 + x, 0), [1, 2, 3].some(|x| x > 2), [1, 2, 3].all(|x| x > 0),
 [[1, 2], [3]].map(|x| x.len()), [1, 2, 3, 2].index_of(|x| x > 1, -2), a.get(1), a.clear()]
