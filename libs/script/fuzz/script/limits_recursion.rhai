fn deep(n) { deep(n + 1) }
deep(0)
