eval("40 + 2")
