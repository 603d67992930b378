// Forty containers flying at once into a courier whose hold has room for
// one more tonne, in orbit round Phobos in the real program: the
// scoop takes one, the HUD says so and then, once, that the hold is full;
// the comms log keeps the scoop's line and says the hold is full once,
// however many containers the hold refused. A container beside the ship
// holds time back, which the HUD says naming its cargo.

#include "HudTextProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Fills the hold to 15 of its 16 t and, from the world view's tenth frame,
// sends 40 containers of a tonne from 30 to 50 m round the ship at it at
// 20 m/s; ten game seconds later it tells how many the hold refused and
// what the comms log says, and asks for 10x beside one more container.
const char* const FullHoldModule = R"(
local CargoValue = require 'CargoValue'
local Player = require 'Player'
local Space = require 'Space'
local handlers = Engine.cvgui.handlers

local refusals = 0
local scoop = Player.OnScoopCargo
Player.OnScoopCargo = function(self, cargo, quantity)
	local taken = scoop(self, cargo, quantity)
	if not taken then refusals = refusals + 1 end
	return taken
end

Event.Register('onGameStart', function()
	local player = Game.player
	player:SetInvulnerable(true)
	player:setprop('usedCargo', 15)
	player:SetComponent('cargo', { metal_ore = 15 })
	local world = handlers.WorldView
	local frames, releasedAt, told = 0, nil, false
	handlers.WorldView = function(dt)
		world(dt)
		frames = frames + 1
		if frames == 10 then
			for _ = 1, 40 do
				local container = Space.SpawnCargoNear(CargoValue.New('metal_ore'), player, 0.03, 0.05)
				local towards = player:GetPositionRelTo(container):normalized()
				container:SetVelocity(player:GetVelocity() + towards * 20)
			end
			releasedAt = Game.time
			print('Hold: containers released')
		elseif releasedAt and Game.time > releasedAt + 10 and not told then
			told = true
			local full, scooped = 0, 0
			for _, line in ipairs(Game.GetCommsLines()) do
				if line.text:find('^Cargo hold full') then full = full + 1 end
				if line.text:find('scooped into the hold') then scooped = scooped + 1 end
			end
			print(string.format('Hold: %d refused, %d lines full, %d scooped', refusals, full, scooped))
			-- A container keeping pace 200 m off holds the game at 1x.
			local beside = Space.SpawnCargoNear(CargoValue.New('metal_ore'), player, 0.2, 0.25)
			beside:SetVelocity(player:GetVelocity())
			Game.SetTimeAcceleration('10x')
		end
	end
end)
)";

} // namespace

TEST(FullHold, IsToldOnceHoweverManyContainersItRefuses) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("fullhold",
                              std::string(HudTextProbeModule) + StartInOrbitModule("Phobos") + FullHoldModule,
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    auto log = [&run] { return run.UserFile("output.txt"); };
    ASSERT_TRUE(WaitForLogText(run, "Hold: containers released", 0)) << log();
    const size_t released = LogSize(run);
    ASSERT_TRUE(WaitForLogText(run, "lines full", released, Due{.gameSeconds = 12})) << log();
    // The HUD names what holds the time back as the player reads it.
    const size_t asked = LogSize(run);
    EXPECT_TRUE(WaitForLogText(run, "HUD text: Cannot speed up time: too close to Metal ore\n", asked,
                               Due{.gameSeconds = 2, .frames = 60}))
        << log().substr(asked);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    const std::string text = log();
    int refused = 0, full = 0, scooped = 0;
    const size_t at = text.find("Hold: ", text.find("Hold: containers released") + 1);
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "Hold: %d refused, %d lines full, %d scooped", &refused, &full,
                          &scooped),
              3)
        << text;
    std::printf("Hold: %d containers refused\n", refused);
    EXPECT_GE(refused, 2);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(scooped, 1);
    // What the HUD showed the player.
    EXPECT_NE(text.find("HUD text: 1 t of Metal ore scooped into the hold (0 t free)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("HUD text: Cargo hold full: no room for 1 t of Metal ore (0 t free)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(TestFailureLine), std::string::npos) << text;
    EXPECT_EQ(run.Stderr(), "");
}
