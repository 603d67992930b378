-- The engine calls methods of every ship's script class (libs/Ship.lua)
-- and of the player's (libs/Player.lua): loading them here makes them
-- present in every game. A Lua state without a class (one made for other
-- classes alone) has nothing to extend.
if package.core.Ship then
	require 'Ship'
end
if package.core.Player and package.core.Game and package.core.Space and package.core.Timer then
	require 'Player'
end
