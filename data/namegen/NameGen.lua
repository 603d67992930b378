-- Names for the inhabited bodies and starports of generated star systems.
-- The galaxy calls BodyName(body, rand) with a plain description of the
-- body (name, type, superType, parentName, population, index) and a random
-- generator (rand:Integer(min, max), rand:Number()). Draw only from rand:
-- the same system must get the same names every time it is generated.

local people = {
	'Abara', 'Bellweather', 'Castellan', 'Delacroix', 'Eskildsen', 'Faraday', 'Gallo', 'Hadley',
	'Ishikawa', 'Jansen', 'Kovacs', 'Lindqvist', 'Mbeki', 'Nakamura', 'Okafor', 'Pereira',
	'Quist', 'Rasmussen', 'Sorensen', 'Takahashi', 'Ulloa', 'Varga', 'Whitlock', 'Xiong',
	'Yilmaz', 'Zeller', 'Achterberg', 'Brannigan', 'Cordova', 'Dunmore', 'Emberly', 'Fenwick',
}

local places = {
	'Haven', 'Landing', 'Reach', 'Hope', 'Rest', 'Crossing', 'Hollow', 'Fields',
	'Harbour', 'Rise', 'Vale', 'Point', 'Ridge', 'Springs', 'Gate', 'Terrace',
}

local orbitalKinds = { 'Station', 'Orbital', 'Ring', 'Highport', 'Hub', 'Dock' }
local surfaceKinds = { 'Spaceport', 'Starport', 'Field', 'Landing', 'Port' }

local function pick(rand, list)
	return list[rand:Integer(1, #list)]
end

local NameGen = {}

function NameGen.BodyName(body, rand)
	if body.type == 'STARPORT_ORBITAL' then
		return pick(rand, people) .. ' ' .. pick(rand, orbitalKinds)
	elseif body.type == 'STARPORT_SURFACE' then
		if rand:Integer(0, 1) == 0 then
			return pick(rand, people) .. ' ' .. pick(rand, surfaceKinds)
		end
		return pick(rand, people) .. "'s " .. pick(rand, places)
	end
	-- A settled world.
	if rand:Integer(0, 2) == 0 then
		return 'New ' .. pick(rand, people)
	end
	return pick(rand, people) .. ' ' .. pick(rand, places)
end

return NameGen
