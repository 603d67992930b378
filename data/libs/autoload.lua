-- Run first in the game's Lua state, before any module: small helpers every
-- script may rely on.

-- Copies the fields of a table (one level deep); anything else is the
-- caller's error.
function table.shallowcopy(source)
	if type(source) ~= "table" then
		require('ArgChecks').Refuse("shallowcopy", 1, "table expected, got " .. type(source))
	end
	local copy = {}
	for k, v in pairs(source) do copy[k] = v end
	return copy
end

-- Whether a table holds no entries; anything else is the caller's error.
function table.isempty(t)
	if type(t) ~= "table" then
		require('ArgChecks').Refuse("isempty", 1, "table expected, got " .. type(t))
	end
	return next(t) == nil
end
