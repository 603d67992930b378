-- The engine calls methods of every ship's script class (libs/Ship.lua):
-- loading them here makes them present in every game. A Lua state without
-- the class (one made for other classes alone) has nothing to extend.
if package.core.Ship then
	require 'Ship'
end
