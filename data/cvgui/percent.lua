-- The whole percent the HUD shows for a figure: the nearest, halves up. Every
-- figure and every difference of figures the HUD shows goes through it, so
-- that what one line says agrees with what another shows.
return function(value)
	return math.floor(value + 0.5)
end
