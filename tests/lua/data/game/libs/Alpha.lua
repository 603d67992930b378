_G.alphaRuns = (_G.alphaRuns or 0) + 1
return { name = "Alpha" }
