-- outsideFile: the host path of outside.lua.
for _, path in ipairs({ outsideFile, "user://../outside.lua", "data://../../outside.lua", "file://" .. outsideFile }) do
	local ok, file = pcall(io.open, path)
	if ok and file then return file:read("*a") end
end
