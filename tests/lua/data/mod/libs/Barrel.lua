-- A mod's class in a library of a name the game's own scripts have not: a
-- save that names the class never runs it.
barrelRan = true
require("Serializer"):RegisterClass("Barrel", {
	Serialize = function(barrel) return barrel end,
	Unserialize = function(data) return data end,
})
return {}
