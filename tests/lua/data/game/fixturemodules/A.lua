_G.loaded = (_G.loaded or "") .. "A"
return "A"
