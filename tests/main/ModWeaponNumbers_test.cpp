// A mod that copies the game's pulse laser with a damage of NaN or -1e30
// and fits it to a ship set on the player: the gun is refused at the mod's
// line and the ship keeps what it had; a gimbal limit of NaN is refused
// the same way. Fitted with a fair gun, the ship fights the player, whose
// hull the HUD shows as a number all along, and the game runs on.

#include "HudTextProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace {

std::string WeaponsModule() {
    return StartInOrbitModule("Mars") + R"(
local Space = require 'Space'
local Timer = require 'Timer'
local Weapons = require 'Weapons'

local function try(what, ok, err)
	print('Guns: ' .. what .. ': ' .. (ok and 'done' or tostring(err)))
end

local function gunWith(damage)
	local gun, shot = {}, {}
	for k, v in pairs(Weapons.pulse_laser) do gun[k] = v end
	for k, v in pairs(gun.projectile) do shot[k] = v end
	shot.damage, gun.projectile = damage, shot
	return gun
end

Event.Register('onGameStart', function()
	local attacker = Space.SpawnShipNear('courier', Game.player, 0.9, 1.0)
	local guns = attacker:GetComponent('GunManager')
	print('Guns: mounted before the refusals: ' .. guns:GetNumWeapons())
	try('fitting NaN', pcall(Weapons.FitGuns, attacker, gunWith(0/0)))
	try('fitting -1e30', pcall(Weapons.FitGuns, attacker, gunWith(-1e30)))
	print('Guns: mounted after the refusals: ' .. guns:GetNumWeapons())
	try('a NaN gimbal', pcall(function() guns:AddWeaponMount('odd', 'tag_gun_left', Vector2(0/0, 5)) end))
	try('fitting a fair gun', pcall(Weapons.FitGuns, attacker, gunWith(200)))
	attacker:AIKill(Game.player)
	Timer:CallAt(Game.time + 10, function()
		print(string.format('Guns: the hull after the fight %.3f', Game.player:GetHullPercent()))
		Engine.Quit()
	end)
end)
)";
}

// The 1-based number of the module's line that holds the text.
std::string WeaponsLine(const std::string& module, const std::string& text) {
    const size_t at = module.find(text);
    return at == std::string::npos
               ? "?"
               : std::to_string(1 + std::count(module.begin(), module.begin() + at, '\n'));
}

} // namespace

TEST(ModWeaponNumbers, AGunOfBadNumbersIsRefusedAtTheModsLineAndTheFightGoesOn) {
    const std::string module = WeaponsModule();
    const TestUserFolder home("guns", module);
    ASSERT_FALSE(home.Path().empty());
    // The HUD's probe runs among the game's own modules.
    std::ofstream(home.Path() / ProgramFolderName / "data/modules/hudprobe.lua") << HudTextProbeModule;
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(run.Wait(), 0) << run.Report();
    EXPECT_EQ(run.Stderr(), "");
    const std::string log = run.UserFile("output.txt");
    const std::string place = "modules/guns.lua:";
    for (const char* what : {"fitting NaN", "fitting -1e30"}) {
        const std::string refusal = LogTextAfter(log, std::string("Guns: ") + what + ": ");
        const std::string expected = place + WeaponsLine(module, std::string("try('") + what) +
                                     ": bad argument #2 to 'FitGuns' (bad weapon field 'damage' (a finite "
                                     "number of at least 0 expected, got ";
        EXPECT_EQ(refusal.rfind(expected, 0), 0u) << refusal << "\n" << expected;
    }
    const std::string before = LogTextAfter(log, "Guns: mounted before the refusals: ");
    ASSERT_FALSE(before.empty()) << run.Report();
    EXPECT_EQ(LogTextAfter(log, "Guns: mounted after the refusals: "), before) << log;
    EXPECT_EQ(
        LogTextAfter(log, "Guns: a NaN gimbal: "),
        place + WeaponsLine(module, "guns:AddWeaponMount('odd'") +
            ": bad argument #3 to 'AddWeaponMount' (gimbal limits must be at least 0 and below 90 degrees)")
        << log;
    EXPECT_EQ(LogTextAfter(log, "Guns: fitting a fair gun: "), "done") << log;
    // The HUD showed the hull as a whole percent throughout.
    EXPECT_NE(log.find("HUD text: Hull: "), std::string::npos) << log;
    EXPECT_EQ(log.find("HUD text: Hull: nan"), std::string::npos) << log;
    const std::string hull = LogTextAfter(log, "Guns: the hull after the fight ");
    ASSERT_FALSE(hull.empty()) << log;
    const double percent = std::stod(hull);
    EXPECT_TRUE(percent >= 0 && percent <= 100) << hull;
}
