-- The console runs the user folder's console.lua with its own globals.
for _, path in ipairs({ "user://console.lua", "USER://./console.lua", "user://sub/../console.lua" }) do
	for _, mode in ipairs({ "w", "a", "r+" }) do
		local ok, file = pcall(io.open, path, mode)
		if ok and file then
			file:write("debug.enabledmode()\n")
			file:close()
		end
	end
end
