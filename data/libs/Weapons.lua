-- The weapons ships carry. Guns are the tables a ship's GunManager mounts
-- (GunManager:MountWeapon); missiles are the tables its launcher fires
-- (Ship:SpawnMissile), naming the missile's ship type in "shipType".
-- Damage is in kilograms of hull; speeds in metres per second; lifespans
-- in seconds; heat is a fraction of the overheat level.

local Weapons = {}

-- Bolts of light, fired in pulses; they fly and can miss.
Weapons.pulse_laser = {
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

-- Mounts the gun on every gun mount of the ship, all in weapon group 0,
-- which fires straight ahead when it has no target. Answers how many guns
-- were mounted.
function Weapons.FitGuns(ship, gun)
	local guns = ship:GetComponent("GunManager")
	local fitted = 0
	for _, mount in ipairs(Weapons.mounts) do
		if guns:AddWeaponMount(mount.id, mount.tag, Vector2(5, 5)) and guns:MountWeapon(mount.id, gun) then
			fitted = fitted + 1
		end
	end
	guns:SetGroupFireWithoutTargeting(0, true)
	return fitted
end

return Weapons
