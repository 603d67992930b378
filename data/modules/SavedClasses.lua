-- The persistent objects a save can hold, registered with the save reader as
-- the scripts start: a load then gives them their state whatever the scripts
-- required before it. (A class of the game's scripts needs no such start: a
-- load requires its library by the class's name.) A Lua state without the
-- game (one made for other uses) has no saves.
if package.core.Game then
	require 'Character'
end
