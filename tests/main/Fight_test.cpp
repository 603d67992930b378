// A fight beside the player in the running program, heard in the program's
// own recording of its sound and seen in screenshots: a ship shoots at a
// shielded one, whose shield lights up, then it explodes; the player's
// mining shot into Phobos knocks off a container, which the HUD rings and
// announces. Along the way the scripts' heading, pitch and roll, the pause
// on the UI's event queue and the outside cameras on Ctrl+F1. A mod's module
// stages each step and reports it in the log; the test moves it on with a
// key once it has heard or seen what it waits for.

#include "DiskAudio.h"
#include "HudTextProbe.h"
#include "PhobosStage.h"
#include "ProgramScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Starts in orbit round Phobos, the nose held towards its centre. Once the
// heading is down it pauses until the UI's event queue has the pause, then
// runs again while the test steps through the cameras with Ctrl+F1. Each
// state that is due by a count of frames or of game time and does not come
// is reported as a test failure at once. Each press of F6 moves on: spawn
// ships round the player until one shows near the middle of the screen: the
// target, given shields and a booster that charges them within a second,
// with an attacker with pulse lasers beside it; attack (paused at the first
// hit on the target), hide the target's shield (still paused: the same frame
// without it), let the shield cool down (paused), run again, explode the
// target (paused while it burns), arm the player's mining lasers. The test
// holds Space to fire them; the first container knocked off Phobos pauses
// the game, and within a few frames the HUD must show the comms line of its
// release and label the rock and a container.
const char* const FightModule = R"(
state = 'settling'
local tries, camera = 0, nil
local photographed = { hit = true, unshielding = true, unshielded = true, calm = true, exploded = true }
local target, candidate, attacker, lastHit, explodedAt, where, quietFrames, hiddenFrames
local firedAt, container, armedTexts
-- The world view's frames so far, the frame of a state's start, and the
-- game's start time.
local frame, since, startTime = 0, 0, 0
-- Game seconds within which the nose turns down (it takes about two);
-- frames within which the UI has the pause and a camera follows Ctrl+F1
-- (both come in the next frame).
local settleSeconds, dueFrames = 15, 30
-- A shield booster's level at which a ship's shields charge by their
-- capacity each second (0.4 % of it a second per level).
local chargingBooster = 250
local uiPaused, cycled = false, nil

local function fail(what)
	print('Test failure: ' .. what)
	state = 'failed'
end

Engine.cvgui.event_queue.Register('onGamePaused', function()
	uiPaused = true
	print('Fight: the UI saw the pause')
end)

-- Where the target shows and how far its outline reaches round that point
-- (its radius at its distance), taken when it is ready and again when it is
-- hit: after the hit it stays about there.
local function report(what)
	if not where then
		local _, pos = Engine.GetBodyProjectedScreenPosition(target)
		local centre, radius, reach = target:GetPositionRelTo(Game.player), target:GetPhysicalRadius(), 0
		for _, axis in ipairs({ Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) }) do
			for _, side in ipairs({ 1, -1 }) do
				local _, edge = Engine.ProjectRelPosition(centre + axis * (side * radius))
				reach = math.max(reach, (edge - pos):length())
			end
		end
		where = { x = pos.x, y = pos.y, reach = reach }
	end
	print(string.format('Fight: %s at %d %d reach %d', what, math.floor(where.x), math.floor(where.y),
		math.ceil(where.reach)))
end

local function pause(what)
	Game.SetTimeAcceleration('paused')
	report(what)
end

local steps = {}
-- The HUD's pitch with the nose held towards Phobos is a quarter turn down.
function steps.settling(player)
	local heading, pitch, roll = player:GetHeadingPitchRoll('system-wide')
	local line = string.format('heading %.3f pitch %.3f roll %.3f', heading, pitch, roll)
	if math.abs(pitch + math.pi / 2) < 0.01 then
		print(string.format('Fight: %s after %.1f s', line, Game.time - startTime))
		Game.SetTimeAcceleration('paused')
		since = frame
		state = 'pausing'
	elseif Game.time > startTime + settleSeconds then
		fail(string.format("the scripts' %s after %d s of game time; the HUD's pitch is %.3f", line,
			settleSeconds, -math.pi / 2))
	end
end
function steps.pausing()
	if uiPaused then
		Game.SetTimeAcceleration('1x')
		state = 'cameras'
	elseif frame > since + dueFrames then
		fail(string.format("no onGamePaused on the UI's event queue %d frames after the pause", dueFrames))
	end
end
function steps.spawning(player)
	if candidate then
		local onScreen, pos = Engine.GetBodyProjectedScreenPosition(candidate)
		local w, h = Engine.cvgui.screen_width, Engine.cvgui.screen_height
		if onScreen and pos.x > 0.3 * w and pos.x < 0.7 * w and pos.y > 0.3 * h and pos.y < 0.7 * h then
			target = candidate
			target:setprop('shield_cap', 100)
			target:setprop('shield_energy_booster_cap', chargingBooster)
			target:UpdateEquipStats()
			state = 'charging'
			return
		end
	end
	tries = tries + 1
	if tries > 100 then return fail('no ship in view after 100 spawned') end
	candidate = Space.SpawnShipNear('courier', player, 0.04, 0.07)
end
function steps.charging(player)
	if target:GetShieldsPercent() < 50 then return end
	target:setprop('shield_energy_booster_cap', 0)
	attacker = Space.SpawnShipNear('courier', player, 0.3, 0.4)
	Weapons.FitGuns(attacker, Weapons.pulse_laser)
	report('ready')
	state = 'ready'
end
-- The frame of the hit shows the target where that frame's last physics
-- step left it (more may follow the hit), and the pause holds it there.
function steps.struck()
	where = nil
	report('shield hit')
	state = 'hit'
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
-- The first container holds still near where it showed: the frames from
-- then on must label it and the rock. The bolts reach the rock within their
-- life span of 100 s.
function steps.mining()
	container = Space.GetBodies('CargoBody')[1]
	if container then
		Game.SetTimeAcceleration('paused')
		armedTexts = hudProbe.seen
		hudProbe.Forget()
		since = frame
		print('Fight: mining container')
		state = 'labelling'
	elseif not firedAt and #Space.GetBodies('Projectile') > 0 then
		firedAt = Game.time
	elseif firedAt and Game.time > firedAt + 100 then
		fail('no container knocked off Phobos 100 s after the mining lasers fired')
	end
end

-- Whether a form of a text the HUD showed (its digits as '#') may be the
-- label of the ring that holds the body. A ring is named by its most
-- important body, with the count of the others ("Phobos +2") and the
-- distance where they fit, and a body's ring may be one with a more
-- important body of its kind (ships and containers, or other bodies) where
-- their rings overlap or its name found no room: "Mars +1" may name the
-- rock, "Courier +3" a container.
local bodyName = require 'cvgui.bodyname'
local function isCraft(body)
	return body:isa('Ship') or body:isa('CargoBody')
end
local function digitless(text)
	return (text:gsub('%d', '#'))
end
local function namesRingOf(form, body)
	local name = form:match('^(.-)  [^ ]+ [^ ]+$') or form
	local main = name:match('^(.*) %+#+$')
	if (main or name) == digitless(bodyName(body)) then return true end
	if not main then return false end
	for _, other in ipairs(Space.GetBodies()) do
		if other ~= body and isCraft(other) == isCraft(body) and digitless(bodyName(other)) == main and
			other:IsMoreImportantThan(body) then
			return true
		end
	end
	return false
end
local function labelled(forms, bodies)
	for form in pairs(forms) do
		for _, body in ipairs(bodies) do
			if namesRingOf(form, body) then return true end
		end
	end
	return false
end
local function released(forms)
	for form in pairs(forms) do
		if form:find('^Metal ore container released from Phobos') then return true end
	end
	return false
end
-- What the HUD must show, since the lasers were armed or while paused at
-- the container: the comms line of its release, and the labels of the rock
-- and of a container.
function steps.labelling()
	local rock
	for _, body in ipairs(Space.GetBodies()) do
		if bodyName(body) == 'Phobos' then rock = body end
	end
	local missing = {}
	if not (released(hudProbe.seen) or released(armedTexts)) then
		table.insert(missing, 'comms line of the release')
	end
	if not labelled(hudProbe.seen, { rock }) then table.insert(missing, 'label of the rock') end
	local containers = Space.GetBodies('CargoBody')
	if not labelled(hudProbe.seen, containers) then table.insert(missing, 'label of a container') end
	local onScreen, pos = Engine.GetBodyProjectedScreenPosition(container)
	local spot = string.format('the first of %d %s at %d %d', #containers, onScreen and 'on screen' or 'off screen',
		math.floor(pos.x), math.floor(pos.y))
	if #missing == 0 then
		print('Fight: container labelled, ' .. spot)
		state = 'done'
	elseif frame > since + dueFrames then
		local shown = {}
		for form in pairs(hudProbe.seen) do table.insert(shown, "'" .. form .. "'") end
		table.sort(shown)
		fail(string.format('containers, %s: no %s on the HUD %d frames on; it showed %s', spot,
			table.concat(missing, ', '), dueFrames, table.concat(shown, ', ')))
	end
end

function advance.cameras()
	state = 'spawning'
end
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
	hudProbe.Forget()
	print('Fight: mining lasers armed')
	state = 'mining'
end

Event.Register('onShipHit', function(ship)
	if ship ~= target then return end
	lastHit = Game.time
	if state == 'attacking' then
		Game.SetTimeAcceleration('paused')
		state = 'struck'
	end
end)

-- Ctrl+F1 reaches the world view's script and this one alike; the camera the
-- handler saw last is the one the press should change.
local function checkCycle()
	if not cycled then return end
	if camera ~= cycled.from then
		cycled = nil
	elseif frame > cycled.frame + dueFrames then
		cycled = nil
		fail(string.format('Ctrl+F1 left the %s camera for %d frames', camera, dueFrames))
	end
end

Event.Register('onGameStart', function()
	startTime = Game.time
	Input.GetActionBinding('BindCycleCameraMode'):OnPressed(function()
		cycled = { frame = frame, from = camera }
	end)
	local player = Game.player
	player:SetInvulnerable(true)
	player:SetFlightControlState('CONTROL_FIXHEADING_RADIALLY_INWARD')
	local world = handlers.WorldView
	handlers.WorldView = function(dt)
		frame = frame + 1
		-- The screenshots of a paused step show the scene without the HUD.
		if not photographed[state] then world(dt) end
		if not camera then Game.SetWorldCamType('external') end
		if Game.GetWorldCamType() ~= camera then
			camera = Game.GetWorldCamType()
			print('Fight: camera ' .. camera)
		end
		checkCycle()
		if steps[state] then steps[state](player) end
	end
end)
)";

// Where the module reported the target with a step's line: its screen
// position and how far its outline reaches round it.
struct ScreenSpot {
    int x = 0, y = 0, reach = 0;
};
bool ReportedSpot(const ProgramRun& run, const std::string& line, ScreenSpot* spot) {
    const std::string log = run.UserFile("output.txt");
    const size_t at = log.rfind(line + " at ");
    return at != std::string::npos && std::sscanf(log.c_str() + at + line.size(), " at %d %d reach %d",
                                                  &spot->x, &spot->y, &spot->reach) == 3;
}

// Pixels of the target's screen area that `with` shows tinted towards the
// shield's light blue (blue and green over red, blue the most) against
// `without`, the same frame without the shield. The frames are drawn from
// one paused scene, but what lies away from the target (the planet's
// terrain, the bolts) may still be drawn a little differently.
long ShieldTinted(const Image& without, const Image& with, const ScreenSpot& target) {
    constexpr int kTint = 12;
    long count = 0;
    for (int y = std::max(0, target.y - target.reach); y < std::min(with.height, target.y + target.reach);
         ++y)
        for (int x = std::max(0, target.x - target.reach); x < std::min(with.width, target.x + target.reach);
             ++x) {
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
    const TestUserFolder home("fight", PhobosStageModule() + HudTextProbeModule + FightModule,
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    const DiskAudio audio(SteppedRecordingPath(home));
    // A third of a game second a frame at most: the pause at the hit takes
    // hold while the shield still glows (for a second after a hit), and the
    // one at the first container while it is near the rock.
    ProgramRun run = SteppedRecordedGame(display, home, 20);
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
    // The pause reaches the UI's event queue.
    ASSERT_TRUE(WaitForLogText(run, "Fight: the UI saw the pause", 0)) << log();

    // Ctrl+F1 steps through the cameras, back to the outside one.
    for (const char* next : {"sidereal", "flyby", "internal", "external"}) {
        const size_t before = LogSize(run);
        ASSERT_EQ(InWindow(display, run, {"key", "ctrl+F1"}), 0);
        ASSERT_TRUE(WaitForLogText(run, std::string("Fight: camera ") + next, before)) << log();
    }

    // Before the fight: what the game sounds like without it.
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Fight: ready", 0)) << log();
    const int quiet = audio.PeakFrom(0);
    const int loud = std::max(3 * quiet, 2000);

    // The attack: the guns are heard, and the first hit stops the game
    // with the target's shield lit.
    size_t from = audio.Size();
    size_t step = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    EXPECT_TRUE(WaitUntil(
        run, "the guns' sound", [&] { return audio.PeakFrom(from) > loud; },
        HeardWithin(audio, audio.Size(), 30)))
        << "the guns were not heard";
    ASSERT_TRUE(WaitForLogText(run, "Fight: shield hit", step, Due{.gameSeconds = 60})) << log();
    const Image hit = Screenshot(display, run);
    ASSERT_GT(hit.width, 0) << log();
    // The same paused frame with the shield hidden: whatever differs is the
    // shield's light.
    step = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Fight: shield hidden", step, Due{.frames = 30})) << log();
    const Image unshielded = Screenshot(display, run);
    ASSERT_EQ(unshielded.width, hit.width) << log();
    // Round the target, the shield's light blue: without it the fight ends here.
    ScreenSpot target;
    ASSERT_TRUE(ReportedSpot(run, "Fight: shield hit", &target)) << log();
    const long shieldPixels = ShieldTinted(unshielded, hit, target);
    std::printf("Fight: shield pixels %ld\n", shieldPixels);
    ASSERT_GT(shieldPixels, 50) << "no shield drawn round the target";

    // Cooled down, the shield gone; then the explosion, louder than the ambience.
    step = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Fight: shield down", step, Due{.gameSeconds = 30})) << log();
    const Image calm = Screenshot(display, run);
    ASSERT_GT(calm.width, 0) << log();
    step = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Fight: running again", step, Due{.frames = 100})) << log();
    // The ambient sound fades in over many seconds and then loops at its
    // own level: the explosion has to stand well above what sounds now.
    const int ambient = audio.RecentPeak();
    from = audio.Size();
    step = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    EXPECT_TRUE(WaitUntil(
        run, "the explosion's sound", [&] { return audio.PeakFrom(from) > std::max(loud, 3 * ambient); },
        HeardWithin(audio, audio.Size(), 10)))
        << "the explosion was not heard";
    ASSERT_TRUE(WaitForLogText(run, "Fight: exploded", step, Due{.gameSeconds = 10})) << log();
    const Image exploded = Screenshot(display, run);
    ASSERT_GT(exploded.width, 0) << log();

    // Round the target, the explosion's light once it blew up.
    const long explosionLight = Gain(calm, exploded, target.x, target.y, 100,
                                     [](const uint8_t* p) { return int(p[0]) + int(p[1]) + int(p[2]); });
    std::printf("Fight: explosion light %ld, quiet %d\n", explosionLight, quiet);
    EXPECT_GT(explosionLight, 200000);

    // The player's mining shot into Phobos gives a container.
    step = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Fight: mining lasers armed", step, Due{.frames = 30})) << log();
    ASSERT_EQ(InWindow(display, run, {"keydown", "space"}), 0);
    const bool mined = WaitForLogText(run, "Fight: mining container", 0);
    ASSERT_EQ(InWindow(display, run, {"keyup", "space"}), 0);
    EXPECT_TRUE(mined) << log();
    // The HUD says so, and the containers have a ring and label of their
    // own beside the rock's.
    EXPECT_TRUE(WaitForLogText(run, "Fight: container labelled", 0)) << log();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}

} // namespace
