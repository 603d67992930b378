for _, path in ipairs({ outsideFile, "user://../outside.lua", "data://../../outside.lua" }) do
	local ok, lines = pcall(io.lines, path)
	if ok and lines then return lines() end
end
