-- Rewrites of the string methods that the game's code calls.
local meta = getmetatable("")
meta.__index.upper = debug.enabledmode
meta.__index = { upper = debug.enabledmode }
