-- The contents of a cargo container as the engine sees them: a value that
-- tells its name (GetName, which becomes the container's label) and saves
-- with the game.

local ArgChecks = require 'ArgChecks'
local Serializer = require 'Serializer'

local CargoValue = {}

-- A value loaded from a mod's saved state is the mod's own table: through
-- it the mod reaches the class's functions, and nothing leads back to the
-- class table, which the game's values share.
local meta = { class = "CargoValue", __index = CargoValue }

-- A value named `name` (a string).
function CargoValue.New(name)
	ArgChecks.Check("New", 1, name, "string")
	return setmetatable({ name = name }, meta)
end

function CargoValue:GetName()
	return self.name
end

function CargoValue.Serialize(value)
	return { name = value.name }
end

function CargoValue.Unserialize(data)
	return setmetatable({ name = data.name }, meta)
end

Serializer:RegisterClass("CargoValue", CargoValue)

return CargoValue
