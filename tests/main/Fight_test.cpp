// A fight beside the player in the running program, heard through SDL's disk
// audio driver and seen in screenshots: a ship shoots at a shielded one,
// whose shield lights up, then it explodes; the player's mining shot into
// Phobos knocks off a container. Along the way the scripts' heading, pitch
// and roll, the pause on the UI's event queue and the outside cameras on
// Ctrl+F1. A mod's module stages each step and reports it in the log; the
// test moves it on with a key once it has heard or seen what it waits for.

#include "ProgramScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Starts in orbit round Phobos, the nose held towards its centre. Once the
// heading is down it spawns ships round the player until one shows near the
// middle of the screen: the target, given shields and charged at 100x. An
// attacker with pulse lasers waits beside it. Each press of F6 moves on:
// attack (paused at the first hit on the target), hide the target's shield
// (still paused: the same frame without it), let the shield cool down
// (paused), run again, explode the target (paused while it
// burns), arm the player's mining lasers. The test holds Space to fire them.
const char* const FightModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local Input = require 'Input'
local Space = require 'Space'
local SystemPath = require 'SystemPath'
local Weapons = require 'Weapons'
local handlers = Engine.cvgui.handlers

local started = false
Event.Register('onEnterMainMenu', function()
	if started then return end
	started = true
	for _, path in pairs(SystemPath.New(0, 0, 0, 0):GetStarSystem():GetBodyPaths()) do
		if path:GetSystemBody().name == 'Phobos' then
			Game.StartGame(path, util.standardGameStartTime(), 'courier')
		end
	end
end)

Engine.cvgui.event_queue.Register('onGamePaused', function() print('Fight: the UI saw the pause') end)

local state, tries, camera = 'settling', 0, nil
local photographed = { hit = true, unshielding = true, unshielded = true, calm = true, exploded = true }
local target, candidate, attacker, lastHit, explodedAt, where, quietFrames, hiddenFrames

-- Where the target shows, taken when it is ready: it stays there.
local function report(what)
	if not where then
		local _, pos = Engine.GetBodyProjectedScreenPosition(target)
		where = pos
	end
	print(string.format('Fight: %s at %d %d', what, math.floor(where.x), math.floor(where.y)))
end

local function pause(what)
	Game.SetTimeAcceleration('paused')
	report(what)
end

local steps = {}
function steps.settling(player)
	local heading, pitch, roll = player:GetHeadingPitchRoll('system-wide')
	if math.abs(pitch + math.pi / 2) < 0.01 then
		print(string.format('Fight: heading %.3f pitch %.3f roll %.3f', heading, pitch, roll))
		state = 'spawning'
	end
end
function steps.spawning(player)
	if candidate then
		local onScreen, pos = Engine.GetBodyProjectedScreenPosition(candidate)
		local w, h = Engine.cvgui.screen_width, Engine.cvgui.screen_height
		if onScreen and pos.x > 0.3 * w and pos.x < 0.7 * w and pos.y > 0.3 * h and pos.y < 0.7 * h then
			target = candidate
			target:setprop('shield_cap', 100)
			target:UpdateEquipStats()
			Game.SetTimeAcceleration('100x', true)
			state = 'charging'
			return
		end
	end
	tries = tries + 1
	if tries > 100 then print('Fight: no ship in view') state = 'failed' return end
	candidate = Space.SpawnShipNear('courier', player, 0.04, 0.07)
end
function steps.charging(player)
	if target:GetShieldsPercent() < 50 then return end
	Game.SetTimeAcceleration('1x', true)
	attacker = Space.SpawnShipNear('courier', player, 0.3, 0.4)
	Weapons.FitGuns(attacker, Weapons.pulse_laser)
	report('ready')
	state = 'ready'
end
-- A few frames drawn without the shield before the test takes its picture.
function steps.unshielding()
	hiddenFrames = hiddenFrames + 1
	if hiddenFrames == 3 then
		print('Fight: shield hidden')
		state = 'unshielded'
	end
end
function steps.cooling()
	if Game.time > lastHit + 1.5 and #Space.GetBodies('Projectile') == 0 then
		pause('shield down')
		state = 'calm'
	end
end
-- Some frames on, the key that moved on is let go and the ambience sounds alone.
function steps.quieting()
	quietFrames = quietFrames + 1
	if quietFrames == 30 then print('Fight: running again') end
end
function steps.exploding()
	if Game.time > explodedAt + 0.3 then
		pause('exploded')
		state = 'exploded'
	end
end
function steps.mining()
	if #Space.GetBodies('CargoBody') > 0 then
		print('Fight: mining container')
		state = 'done'
	end
end

local advance = {}
function advance.ready()
	attacker:AIKill(target)
	state = 'attacking'
end
-- A shield is drawn only while it holds more than a hundredth of its
-- capacity: a vast capacity hides it without touching anything else.
function advance.hit()
	target:setprop('shield_cap', 1e9)
	target:UpdateEquipStats()
	hiddenFrames = 0
	state = 'unshielding'
end
function advance.unshielded()
	target:setprop('shield_cap', 100)
	target:UpdateEquipStats()
	attacker:CancelAI()
	Game.SetTimeAcceleration('1x')
	state = 'cooling'
end
function advance.calm()
	-- Sounds that loop (engines, the ambience) hold their level while the
	-- game is paused: the explosion is heard against them while it runs.
	Game.SetTimeAcceleration('1x')
	quietFrames = 0
	state = 'quieting'
end
function advance.quieting()
	explodedAt = Game.time
	target:Explode()
	state = 'exploding'
end
function advance.exploded()
	Game.SetTimeAcceleration('1x')
	local mining = {}
	for k, v in pairs(Weapons.pulse_laser) do mining[k] = v end
	mining.projectile = {}
	for k, v in pairs(Weapons.pulse_laser.projectile) do mining.projectile[k] = v end
	mining.projectile.mining = true
	-- Phobos lies farther below than a bolt flies.
	mining.projectile.lifespan = 100
	Weapons.FitGuns(Game.player, mining)
	Game.SetTimeAcceleration('10x', true)
	print('Fight: mining lasers armed')
	state = 'mining'
end

Event.Register('onShipHit', function(ship)
	if ship ~= target then return end
	lastHit = Game.time
	if state == 'attacking' then
		pause('shield hit')
		state = 'hit'
	end
end)

local keys = Input.CreateInputFrame('Fight')
local action = Input.RegisterActionBinding('Fight_Next', 'Fight.Keys', { activator = { key = Input.keys.f6 } })
keys:AddAction(action)
action:OnPressed(function()
	if advance[state] then advance[state]() end
end)

Event.Register('onGameStart', function()
	keys:AddToStack()
	local player = Game.player
	player:SetInvulnerable(true)
	player:SetFlightControlState('CONTROL_FIXHEADING_RADIALLY_INWARD')
	local world = handlers.WorldView
	handlers.WorldView = function(dt)
		-- The screenshots of a paused step show the scene without the HUD.
		if not photographed[state] then world(dt) end
		if not camera then Game.SetWorldCamType('external') end
		if Game.GetWorldCamType() ~= camera then
			camera = Game.GetWorldCamType()
			print('Fight: camera ' .. camera)
		end
		if steps[state] then steps[state](player) end
	end
end)
Event.Register('onGameEnd', function() keys:RemoveFromStack() end)
)";

// The program's sound output: 16-bit stereo samples at 44100 Hz.
class DiskAudio {
public:
    explicit DiskAudio(std::filesystem::path path) : m_path(std::move(path)) {}
    const std::filesystem::path& Path() const { return m_path; }
    size_t Size() const {
        std::error_code error;
        const auto size = std::filesystem::file_size(m_path, error);
        return error ? 0 : size_t(size);
    }
    // The loudest sample written past the first `from` bytes.
    int PeakFrom(size_t from) const {
        std::ifstream in(m_path, std::ios::binary);
        in.seekg(std::streamoff(from & ~size_t(1)));
        int peak = 0;
        int16_t sample = 0;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
            peak = std::max(peak, std::abs(int(sample)));
        return peak;
    }
    // The loudest sample of the last half second written, once there is one.
    int RecentPeak() const {
        constexpr size_t halfSecond = 44100 / 2 * 4;
        const size_t size = Size();
        return size < halfSecond ? 32768 : PeakFrom(size - halfSecond);
    }

private:
    std::filesystem::path m_path;
};

// Pixels that `with` shows tinted towards the shield's light blue (blue and
// green over red, blue the most) against `without`, the same frame without
// the shield. The frames are drawn from one paused scene, so nothing else
// changes between them.
long ShieldTinted(const Image& without, const Image& with) {
    constexpr int kTint = 12;
    long count = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const uint8_t* a = without.At(x, y);
            const uint8_t* b = with.At(x, y);
            const int blue = (int(b[2]) - int(b[0])) - (int(a[2]) - int(a[0]));
            const int green = (int(b[1]) - int(b[0])) - (int(a[1]) - int(a[0]));
            count += blue >= kTint && green >= 0 && blue > green;
        }
    return count;
}

TEST(Fight, HeardAndSeenBesideThePlayer) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("fight", FightModule);
    ASSERT_FALSE(home.Path().empty());
    const DiskAudio audio(home.Path() / "audio.raw");
    ProgramRun::EnvChanges env = WindowedEnv(display, home);
    env["SDL_AUDIODRIVER"] = "disk";
    env["SDL_DISKAUDIOFILE"] = audio.Path().string();
    std::vector<std::string> args = WindowedGameArgs();
    args.push_back("MusicMuted=1");
    ProgramRun run(args, env);
    const auto log = [&run] { return run.UserFile("output.txt"); };

    // The nose held towards Phobos: the scripts' pitch is the HUD's, a
    // quarter turn down.
    ASSERT_TRUE(WaitForLogText(run, "Fight: heading ", 0)) << log();
    double heading = 0, pitch = 0, roll = 0;
    const std::string text = log();
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("Fight: heading "),
                          "Fight: heading %lf pitch %lf roll %lf", &heading, &pitch, &roll),
              3);
    EXPECT_NEAR(pitch, -M_PI / 2, 0.011);

    // Before the fight: what the game sounds like without it.
    ASSERT_TRUE(WaitForLogText(run, "Fight: ready", 0)) << log();
    EXPECT_EQ(log().find("Fight: no ship in view"), std::string::npos);
    const int quiet = audio.PeakFrom(0);
    const int loud = std::max(3 * quiet, 2000);

    // The attack: the guns are heard, and the first hit stops the game
    // with the target's shield lit.
    size_t from = audio.Size();
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    EXPECT_TRUE(WaitUntil([&] { return audio.PeakFrom(from) > loud; })) << "the guns were not heard";
    ASSERT_TRUE(WaitForLogText(run, "Fight: shield hit", 0)) << log();
    EXPECT_TRUE(WaitForLogText(run, "Fight: the UI saw the pause", 0)) << log();
    const Image hit = Screenshot(display, run);
    ASSERT_GT(hit.width, 0) << log();
    // The same paused frame with the shield hidden: whatever differs is the
    // shield's light.
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Fight: shield hidden", 0)) << log();
    const Image unshielded = Screenshot(display, run);
    ASSERT_EQ(unshielded.width, hit.width) << log();

    // Cooled down, the shield gone; then the explosion, louder than the ambience.
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Fight: shield down", 0)) << log();
    const Image calm = Screenshot(display, run);
    ASSERT_GT(calm.width, 0) << log();
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Fight: running again", 0)) << log();
    // The ambient sound fades in over many seconds and then loops at its
    // own level: the explosion has to stand well above what sounds now.
    const int ambient = audio.RecentPeak();
    from = audio.Size();
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    EXPECT_TRUE(WaitUntil([&] { return audio.PeakFrom(from) > std::max(loud, 3 * ambient); }))
        << "the explosion was not heard";
    ASSERT_TRUE(WaitForLogText(run, "Fight: exploded", 0)) << log();
    const Image exploded = Screenshot(display, run);
    ASSERT_GT(exploded.width, 0) << log();

    // The shield's light blue, anywhere on the screen; round the target,
    // the explosion's light once it blew up.
    const long shieldPixels = ShieldTinted(unshielded, hit);
    int x = 0, y = 0;
    ASSERT_TRUE(ReportedAt(run, "Fight: shield hit", &x, &y)) << log();
    const long explosionLight =
        Gain(calm, exploded, x, y, 100, [](const uint8_t* p) { return int(p[0]) + int(p[1]) + int(p[2]); });
    std::printf("Fight: shield pixels %ld, explosion light %ld, quiet %d\n", shieldPixels, explosionLight,
                quiet);
    EXPECT_GT(shieldPixels, 50);
    EXPECT_GT(explosionLight, 200000);

    // The player's mining shot into Phobos gives a container.
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Fight: mining lasers armed", 0)) << log();
    ASSERT_EQ(InWindow(display, run, {"keydown", "space"}), 0);
    const bool mined = WaitForLogText(run, "Fight: mining container", 0);
    ASSERT_EQ(InWindow(display, run, {"keyup", "space"}), 0);
    EXPECT_TRUE(mined) << log();

    // Ctrl+F1 steps through the outside cameras.
    for (const char* next : {"sidereal", "flyby"}) {
        const size_t before = LogSize(run);
        ASSERT_EQ(InWindow(display, run, {"key", "ctrl+F1"}), 0);
        EXPECT_TRUE(WaitForLogText(run, std::string("Fight: camera ") + next, before)) << log();
    }

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    // Nothing on standard error but SDL's own notice of its disk driver.
    std::string errors = run.Stderr();
    for (size_t at = errors.find("CRITICAL: "); at != std::string::npos; at = errors.find("CRITICAL: "))
        errors.erase(at, errors.find('\n', at) + 1 - at);
    EXPECT_EQ(errors, "") << run.Stderr();
}

} // namespace
