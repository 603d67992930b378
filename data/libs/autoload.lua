-- Run first in the game's Lua state, before any module: small helpers every
-- script may rely on.

-- Copies the fields of a table (one level deep).
function table.shallowcopy(source)
	local copy = {}
	for k, v in pairs(source) do copy[k] = v end
	return copy
end

-- Whether a table holds no entries.
function table.isempty(t)
	return next(t) == nil
end
