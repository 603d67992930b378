-- A game script class whose values save with the game, as the game's
-- cargo values do: a name and a list of parts its values share.
local Crate = {}
Crate.__index = Crate

local meta = { class = "Crate", __index = Crate }
local parts = { "lid" }

function Crate.New(name)
	return setmetatable({ name = name, parts = parts }, meta)
end

function Crate:GetName()
	return self.name
end

-- Its parts are the class's own list.
function Crate.Serialize(crate)
	return { name = crate.name, parts = parts }
end

function Crate.Unserialize(data)
	return setmetatable({ name = data.name, parts = data.parts }, meta)
end

require("Serializer"):RegisterClass("Crate", Crate)

return Crate
