-- The home system. Radii and masses of planets are in Earth units, of the
-- star in solar units; distances in AU, periods in days, angles in radians.
-- Figures are rounded public astronomical data.

local rad = math.rad

local function planet(name, radius, mass, a, e, incl, day, tilt, temp)
	return CustomSystemBody:new(name, 'PLANET_TERRESTRIAL')
		:radius(radius):mass(mass):temp(temp)
		:semi_major_axis(a):eccentricity(e):inclination(rad(incl))
		:rotation_period(day):axial_tilt(rad(tilt))
end

local function giant(name, radius, mass, a, e, incl, day, tilt, temp, oblateness)
	return CustomSystemBody:new(name, 'PLANET_GAS_GIANT')
		:radius(radius):mass(mass):temp(temp)
		:semi_major_axis(a):eccentricity(e):inclination(rad(incl))
		:rotation_period(day):axial_tilt(rad(tilt))
		:equatorial_to_polar_radius(oblateness)
end

-- A moon from its radius in km, mass in Earth masses and orbit in km.
local function moon(name, type, km, mass, orbitKm, e, incl, temp)
	return CustomSystemBody:new(name, type)
		:radius_km(km):mass(mass):temp(temp)
		:semi_major_axis(orbitKm / 149597870.7):eccentricity(e):inclination(rad(incl))
		:rotation_period(1):axial_tilt(0)
end

local function groundPort(name, lat, long)
	return CustomSystemBody:new(name, 'STARPORT_SURFACE'):latitude(rad(lat)):longitude(rad(long))
end

local function orbitalPort(name, orbitKm, day)
	return CustomSystemBody:new(name, 'STARPORT_ORBITAL')
		:semi_major_axis(orbitKm / 149597870.7):rotation_period(day)
end

local sol = CustomSystemBody:new('Sol', 'STAR_G')
	:radius(1.0):mass(1.0):temp(5778)

local mercury = planet('Mercury', 0.383, 0.0553, 0.387, 0.2056, 7.0, 58.65, 0.03, 440)
	:metallicity(0.9):volcanicity(0.05):atmos_density(0):life(0)

local venus = planet('Venus', 0.949, 0.815, 0.723, 0.0068, 3.39, 243.0, 177.4, 737)
	:metallicity(0.6):volcanicity(0.8):atmos_density(65):atmos_oxidizing(0.0):life(0)

local earth = planet('Earth', 1.0, 1.0, 1.0, 0.0167, 0.0, 0.997, 23.44, 288)
	:metallicity(0.5):volcanicity(0.1):atmos_density(1.0):atmos_oxidizing(0.95)
	:ocean_cover(0.71):ice_cover(0.03):life(0.9)
	:rotational_phase_at_start(0)

local earthKids = {
	groundPort('Quito Spaceport', -0.18, -78.47),
	groundPort('Lagos Spaceport', 6.45, 3.39),
	-- The generated Earth has sea at Darwin's own coordinates: flat land east of it.
	groundPort('Darwin Spaceport', -12.5, 148.0),
	groundPort('Kourou Spaceport', 5.16, -52.65),
	groundPort('Hobart Spaceport', -42.88, 147.33),
	orbitalPort('Tsiolkovsky Ring', 8000, 0.08),
	orbitalPort('Sagan Orbital', 12000, 0.15),
}

local luna = moon('Moon', 'PLANET_TERRESTRIAL', 1737.4, 0.0123, 384400, 0.0549, 5.145, 250)
	:rotation_period(27.32):axial_tilt(rad(6.68)):metallicity(0.4):volcanicity(0):atmos_density(0):life(0)

local lunaPorts = {
	groundPort('Imbrium Base', 32.8, -15.6),
	orbitalPort('Clavius Orbital', 2600, 0.09),
}

-- The Moon orbits Earth, so it follows Earth's ports in Earth's list.
table.insert(earthKids, luna)
table.insert(earthKids, lunaPorts)

local mars = planet('Mars', 0.532, 0.107, 1.524, 0.0934, 1.85, 1.026, 25.19, 210)
	:metallicity(0.6):volcanicity(0.05):atmos_density(0.006):atmos_oxidizing(0.05)
	:ice_cover(0.05):life(0.05)

local marsMoonsAndPorts = {
	moon('Phobos', 'PLANET_ASTEROID', 11.1, 1.8e-9, 9376, 0.0151, 1.08, 233),
	moon('Deimos', 'PLANET_ASTEROID', 6.2, 2.5e-10, 23463, 0.0003, 1.79, 233),
	orbitalPort('Ares Highport', 6000, 0.1),
	groundPort('Tharsis Spaceport', -1.5, -112.0),
}

local jupiter = giant('Jupiter', 11.21, 317.8, 5.204, 0.0489, 1.30, 0.4135, 3.13, 165, 1.069)
local jupiterMoons = {
	moon('Io', 'PLANET_TERRESTRIAL', 1821.6, 0.015, 421700, 0.0041, 0.05, 110):volcanicity(1.0),
	moon('Europa', 'PLANET_TERRESTRIAL', 1560.8, 0.008, 671034, 0.009, 0.47, 102):ice_cover(1.0),
	moon('Ganymede', 'PLANET_TERRESTRIAL', 2634.1, 0.025, 1070412, 0.0013, 0.2, 110):ice_cover(0.6),
	moon('Callisto', 'PLANET_TERRESTRIAL', 2410.3, 0.018, 1882709, 0.0074, 0.19, 134):ice_cover(0.4),
}

local saturn = giant('Saturn', 9.45, 95.16, 9.583, 0.0565, 2.485, 0.444, 26.73, 134, 1.098)
	:rings(1.24, 2.27, { 0.86, 0.80, 0.70, 0.85 })
local saturnMoons = {
	moon('Mimas', 'PLANET_ASTEROID', 198.2, 6.3e-6, 185539, 0.0196, 1.57, 64),
	moon('Enceladus', 'PLANET_TERRESTRIAL', 252.1, 1.8e-5, 237948, 0.0047, 0.01, 75):ice_cover(1.0),
	moon('Tethys', 'PLANET_TERRESTRIAL', 531.1, 1.03e-4, 294619, 0.0001, 1.12, 86):ice_cover(0.9),
	moon('Dione', 'PLANET_TERRESTRIAL', 561.4, 1.83e-4, 377396, 0.0022, 0.02, 87):ice_cover(0.8),
	moon('Rhea', 'PLANET_TERRESTRIAL', 763.8, 3.9e-4, 527108, 0.0013, 0.35, 76):ice_cover(0.8),
	moon('Titan', 'PLANET_TERRESTRIAL', 2574.7, 0.0225, 1221870, 0.0288, 0.35, 94)
		:atmos_density(4.4):atmos_oxidizing(0.0):ocean_cover(0.02):ice_cover(0.6),
	moon('Iapetus', 'PLANET_TERRESTRIAL', 734.5, 3.0e-4, 3560820, 0.0286, 15.47, 90):ice_cover(0.5),
}

local uranus = giant('Uranus', 4.007, 14.54, 19.19, 0.0472, 0.773, 0.718, 97.77, 76, 1.023)
local uranusMoons = {
	moon('Miranda', 'PLANET_ASTEROID', 235.8, 1.1e-5, 129390, 0.0013, 4.23, 60),
	moon('Ariel', 'PLANET_TERRESTRIAL', 578.9, 2.1e-4, 190900, 0.0012, 0.26, 60):ice_cover(0.7),
	moon('Umbriel', 'PLANET_TERRESTRIAL', 584.7, 2.0e-4, 266000, 0.0039, 0.13, 75):ice_cover(0.6),
	moon('Titania', 'PLANET_TERRESTRIAL', 788.4, 5.7e-4, 435910, 0.0011, 0.34, 70):ice_cover(0.6),
	moon('Oberon', 'PLANET_TERRESTRIAL', 761.4, 5.1e-4, 583520, 0.0014, 0.06, 75):ice_cover(0.6),
}

local neptune = giant('Neptune', 3.883, 17.15, 30.07, 0.0086, 1.77, 0.671, 28.32, 72, 1.017)
local neptuneMoons = {
	moon('Triton', 'PLANET_TERRESTRIAL', 1353.4, 0.00359, 354759, 0.000016, 156.9, 38)
		:atmos_density(0.00001):ice_cover(0.9),
}

local pluto = planet('Pluto', 0.186, 0.0022, 39.48, 0.2488, 17.16, 6.387, 122.5, 44):ice_cover(0.9)
local plutoMoons = {
	moon('Charon', 'PLANET_TERRESTRIAL', 606, 2.7e-4, 19591, 0.0002, 0.08, 53):ice_cover(0.7),
}

local s = CustomSystem:new('Sol', { 'STAR_G' })
	:govtype('EARTHDEMOC')
	:short_desc('The human home system')
	:long_desc('Sol is where humanity began. Earth remains the seat of the Terran Accord, '
		.. 'and the inner worlds are the busiest trading hub of settled space.')
	:faction('Terran Accord')
	:lawlessness(0.02)
	:explored(true)

-- Body indices are the depth-first order below: the starting port on Mars,
-- Tharsis Spaceport, is body 18.
s:bodies(sol, {
	mercury,
	venus,
	earth, earthKids,
	mars, marsMoonsAndPorts,
	jupiter, jupiterMoons,
	saturn, saturnMoons,
	uranus, uranusMoons,
	neptune, neptuneMoons,
	pluto, plutoMoons,
})

s:add_to_sector(0, 0, 0, v(0.5, 0.5, 0.0))
