-- The script classes and module states a save can hold, registered with the
-- save reader as the scripts start: a load then gives every value its class
-- and every module its state, whatever the scripts required before it. A
-- Lua state without the game (one made for other uses) has no saves.
if package.core.Game then
	require 'CargoValue'
	require 'Character'
end
