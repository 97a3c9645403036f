let x = #{a: [1, 2, `open ${ x
