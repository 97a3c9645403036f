let m = #{};
for i in 0..2000 { m[`k${i}`] = i; }
m.len()
