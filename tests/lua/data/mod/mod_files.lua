local f = io.open("data://files/lines.txt") _G.modRead = f:read("*l") f:close()
local ok, err = pcall(function() return require("FileSystem").JoinPath("a") end)
_G.modModuleError = err
