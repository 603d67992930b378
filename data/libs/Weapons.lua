-- The weapons ships carry. Guns are the tables a ship's GunManager mounts
-- (GunManager:MountWeapon); missiles are the tables its launcher fires
-- (Ship:SpawnMissile), naming the missile's ship type in "shipType". A gun's
-- "name" is what the HUD calls it while it is at the front.
-- Damage is in kilograms of hull; speeds in metres per second; lifespans
-- in seconds; heat is a fraction of the overheat level.

local ArgChecks = require 'ArgChecks'

local Weapons = {}

-- Bolts of light, fired in pulses; they fly and can miss.
Weapons.pulse_laser = {
	name = "Pulse laser",
	rpm = 120,
	heatPerShot = 0.01,
	cooling = 0.02,
	overheat = 1,
	projectile = {
		damage = 1000,
		lifespan = 8,
		speed = 1000,
		length = 30,
		width = 5,
		color = Color(51, 51, 255, 255),
		beam = false,
	},
}

-- A continuous beam that hits at once along its length, hotter to run.
Weapons.beam_laser = {
	name = "Beam laser",
	rpm = 600,
	heatPerShot = 0.005,
	cooling = 0.035,
	overheat = 1,
	projectile = {
		damage = 300,
		lifespan = 0.1,
		speed = 10000,
		length = 10000,
		width = 2,
		color = Color(255, 51, 51, 255),
		beam = true,
	},
}

-- Bolts that knock a container of ore off an asteroid they strike below its
-- surface; too weak to matter in a fight. They fly 20 km.
Weapons.mining_laser = {
	name = "Mining laser",
	rpm = 60,
	heatPerShot = 0.02,
	cooling = 0.02,
	overheat = 1,
	projectile = {
		damage = 50,
		lifespan = 20,
		speed = 1000,
		length = 30,
		width = 5,
		color = Color(255, 170, 51, 255),
		beam = false,
		mining = true,
	},
}

-- The guided missile of the missile launcher.
Weapons.missile_launcher = {
	shipType = "missile_guided",
	fuzeRadius = 50,
	warheadSize = 100,
	effectiveRadius = 2000,
	chargeEffectiveness = 4,
	ecmResist = 1,
}

-- The gun mounts of the shipped hulls: the tags on each side of the nose,
-- turning up to 5 degrees each way.
Weapons.mounts = {
	{ id = "gun_left", tag = "tag_gun_left" },
	{ id = "gun_right", tag = "tag_gun_right" },
}

-- Puts the gun on the mount, in place of what the mount carried; answers
-- whether it is on. A gun table the gun manager refuses raises at the first
-- MountWeapon, before the mount lost what it carried.
local function fit(guns, mount, gun)
	guns:AddWeaponMount(mount.id, mount.tag, Vector2(5, 5)) -- false when there already
	if guns:MountWeapon(mount.id, gun) then -- a free mount
		return true
	end
	guns:UnmountWeapon(mount.id)
	return guns:MountWeapon(mount.id, gun)
end

-- Mounts the gun on every gun mount of the ship, in place of the guns there,
-- all in weapon group 0, which fires straight ahead when it has no target.
-- Answers how many guns were mounted. A gun table with a field the gun
-- manager refuses (a number outside what the field means) is refused at the
-- caller's line, and the ship keeps its guns.
function Weapons.FitGuns(ship, gun)
	ArgChecks.Check("FitGuns", 1, ship, "Ship")
	local guns = ship:GetComponent("GunManager")
	local fitted = 0
	for _, mount in ipairs(Weapons.mounts) do
		local ok, on = pcall(fit, guns, mount, gun)
		if not ok then
			ArgChecks.Refuse("FitGuns", 2, (tostring(on):gsub("^[^\n]-:%d+: ", "")))
		end
		if on then
			fitted = fitted + 1
		end
	end
	guns:SetupDefaultGroups()
	guns:SetGroupFireWithoutTargeting(0, true)
	return fitted
end

-- A new game's ship: a pulse laser on the first gun mount, firing ahead in
-- weapon group 0, and a mining laser on the second, stowed in group 2 until
-- the weapon switch brings it to the front (group 1 is the rear view's).
-- Answers how many guns were mounted.
function Weapons.FitStartingGuns(ship)
	local guns = ship:GetComponent("GunManager")
	local fitted = 0
	for i, gun in ipairs({ Weapons.pulse_laser, Weapons.mining_laser }) do
		if fit(guns, Weapons.mounts[i], gun) then
			fitted = fitted + 1
		end
	end
	guns:SetupDefaultGroups()
	local miner = guns:GetWeaponIndexForHardpoint(Weapons.mounts[2].id)
	if miner < guns:GetNumWeapons() then
		guns:AssignWeaponToGroup(miner, 2)
	end
	guns:SetGroupFireWithoutTargeting(0, true)
	return fitted
end

return Weapons
