// A dogfight in the running program as the player meets it, heard through
// the program's own recording of its sound in step with the game, and read
// off the HUD: the player's pulse laser against one courier's, a few hundred
// metres apart, at about -23 LUFS without clipping the sound, the engines and
// ambience heard under them, an explosion near the player and one 1.4 km away
// stand above the guns, and one near with the volume turned up to full is
// held under full scale; the HUD shows the shields, the hits and the hull
// lost, names ships spawned without a label by their type, points to the
// combat target off screen and shows the comms log's messages. A mod's module
// stages the steps and reports them in the log with their game times; the
// test moves on with F6.

#include "DiskAudio.h"
#include "HudTextProbe.h"
#include "PhobosStage.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Starts in orbit round Phobos with shields and a new game's pulse laser. A
// courier with the same gun, spawned 0.9 to 1 km away without a label, and
// the player (invulnerable), both flown by their autopilots, fight each other
// as a player and a courier do, closing in and passing, until they have
// spent twenty seconds of game time within the range the fight's sound is
// judged over (reported span by span, looked at every tenth of a game
// second), or ninety seconds in all. On F6, once the guns are quiet: the
// player loses its shields and invulnerability until the next hit of a
// courier with the same gun, spawned a few hundred metres away; then a
// courier off screen becomes the combat target; it explodes (F6), and
// another 1.4 km away (F6), and with the master and effects volumes turned
// up to full another near (F6); then the arrival message, and the game
// quits. The fight starts after three seconds of the engines and ambience
// alone, heard from six game seconds into the game, once the background's
// loops have faded in: a fixed game time, so the same sound however fast
// the frames came.
const char* const FeedbackModule = R"(
local Timer = require 'Timer'
state = 'starting'
local frames, attacker, target, since, started = 0, nil, nil, nil, nil
-- The range the fight's sound is judged over, in metres: fights in play run
-- 140 to 1130 m apart, most of the time a few hundred metres; how long the
-- autopilots keep the ships there varies from run to run. The game time
-- spent within it, and when the span the ships are in now began.
local nearest, farthest = 300, 1130
local withinRange, rangeFrom = 0, nil

-- A pulse laser on the left gun mount and nothing on the right: the one gun
-- of a new game that fires at a ship.
local function armWithPulseLaser(ship)
	Weapons.FitGuns(ship, Weapons.pulse_laser)
	ship:GetComponent('GunManager'):UnmountWeapon(Weapons.mounts[2].id)
end

-- Every tenth of a game second of the fight: the spans within range, and
-- the fight's end. True once it is over.
local function watchFight()
	local player, now = Game.player, Game.time
	local distance = player:DistanceTo(attacker)
	local open = rangeFrom and now - rangeFrom or 0
	local over = withinRange + open >= 20 or now > since + 90
	if distance >= nearest and distance <= farthest and not over then
		rangeFrom = rangeFrom or now
	elseif rangeFrom then
		print(string.format('Feedback: within range from %.4f to %.4f', rangeFrom, now))
		withinRange, rangeFrom = withinRange + open, nil
	end
	if not over then return false end
	attacker:CancelAI()
	player:CancelAI()
	attacker:SetInvulnerable(false)
	print(string.format('Feedback: fight over at %.4f, %.1f s within range', now, withinRange))
	state = 'over'
	return true
end

local steps = {}
function steps.starting(player)
	if not since then
		if Game.time < started + 6 then return end
		since = Game.time
		print(string.format('Feedback: listening at %.4f', since))
	end
	if Game.time < since + 3 then return end
	attacker = Space.SpawnShipNear('courier', player, 0.9, 1.0)
	armWithPulseLaser(attacker)
	armWithPulseLaser(player)
	attacker:SetInvulnerable(true)
	attacker:AIKill(player)
	player:AIKill(attacker)
	since = Game.time
	print(string.format('Feedback: fight started at %.4f', since))
	state = 'fighting'
	Timer:CallEvery(0.1, watchFight)
end
-- Quiet once the bolts are gone and the last hit's sound has ended.
function steps.quieting()
	if #Space.GetBodies('Projectile') > 0 then since = Game.time end
	if Game.time > since + 1.5 then
		print('Feedback: quiet')
		state = 'quiet'
	end
end
-- A ship is seen where it is from the frame after its spawn on.
function steps.aiming(player)
	if target then
		local onScreen, _, direction = Engine.GetBodyProjectedScreenPosition(target)
		if not onScreen then
			print(string.format('Feedback: target off screen towards %.3f %.3f', direction.x, direction.y))
			player:SetCombatTarget(target)
			state = 'aimed'
			return
		end
	end
	frames = frames + 1
	if frames > 100 then print('Test failure: no ship off screen') state = 'failed' return end
	target = Space.SpawnShipNear('courier', player, 0.2, 0.3)
end
function steps.exploding()
	if Game.time > since + 2 then
		print(string.format('Feedback: exploded nearby at %.4f', since))
		state = 'exploded'
	end
end
steps['exploding far'] = function()
	if Game.time > since + 2 then
		print(string.format('Feedback: exploded far at %.4f', since))
		state = 'exploded far'
	end
end
steps['exploding loud'] = function(player)
	if Game.time > since + 2 then
		print(string.format('Feedback: exploded at full volume at %.4f', since))
		Event.Queue('onEnterSystem', player)
		frames = 0
		state = 'done'
	end
end
-- The arrival shown for some frames, the game quits.
function steps.done()
	frames = frames + 1
	if frames == 60 then Engine.Quit() end
end

function advance.over()
	since = Game.time
	state = 'quieting'
end
function advance.quiet()
	local player = Game.player
	player:setprop('shield_cap', 0)
	player:UpdateEquipStats()
	player:SetInvulnerable(false)
	-- Fresh and a few hundred metres away, wherever the first flew off: it
	-- fires on its first pass.
	attacker = Space.SpawnShipNear('courier', player, 0.4, 0.5)
	armWithPulseLaser(attacker)
	attacker:AIKill(player)
	state = 'wounding'
end
function advance.aimed()
	since = Game.time
	target:Explode()
	state = 'exploding'
end
function advance.exploded()
	local far = Space.SpawnShipNear('courier', Game.player, 1.4, 1.4)
	since = Game.time
	far:Explode()
	state = 'exploding far'
end
advance['exploded far'] = function()
	Engine.SetMasterVolume(1)
	Engine.SetEffectsVolume(1)
	local loud = Space.SpawnShipNear('courier', Game.player, 0.2, 0.3)
	since = Game.time
	loud:Explode()
	state = 'exploding loud'
end

-- The first hits take what is left of the shields.
Event.Register('onShipHit', function(ship)
	if state == 'wounding' and ship == Game.player and ship:GetHullPercent() < 100 then
		ship:SetInvulnerable(true)
		attacker:CancelAI()
		print('Feedback: player wounded')
		frames = 0
		state = 'aiming'
	end
end)

Event.Register('onGameStart', function()
	local player = Game.player
	player:SetInvulnerable(true)
	player:setprop('shield_cap', 10)
	player:UpdateEquipStats()
	started = Game.time
	print(string.format('Feedback: game started at %.4f', started))
	local world = handlers.WorldView
	handlers.WorldView = function(dt)
		world(dt)
		if steps[state] then steps[state](player) end
	end
end)
)";

// What the HUD shows of a step is due a few frames after it.
const Due kShown{.frames = 60};

// The game time the module reports on the line that starts with `what` ("...
// at <time>"), NaN when there is none.
double ReportedTime(const std::string& log, const std::string& what) {
    const size_t at = log.find(what + " at ");
    double time = NAN;
    if (at == std::string::npos || std::sscanf(log.c_str() + at + what.size(), " at %lf", &time) != 1)
        return NAN;
    return time;
}

// The spans of the recording (game time `start` at its first byte) in which
// the ships were within the range the fight is judged over, as the module
// reported them, and the game seconds they make up.
struct RangeSpans {
    std::vector<std::pair<size_t, size_t>> bytes;
    double seconds = 0;
};
RangeSpans SpansWithinRange(const std::string& log, double start) {
    RangeSpans spans;
    const std::string line = "Feedback: within range from ";
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        double from = 0, to = 0;
        if (std::sscanf(log.c_str() + at + line.size(), "%lf to %lf", &from, &to) != 2)
            continue;
        spans.bytes.emplace_back(DiskAudio::ByteAtGameTime(start, from),
                                 DiskAudio::ByteAtGameTime(start, to));
        spans.seconds += to - from;
    }
    return spans;
}

// The loudest sample of the two game seconds from the time the module
// reports on the line that starts with `what` (game time `start` at the
// recording's first byte), once the recording holds them; due five game
// seconds and twenty frames after `from`, where the key that brings it was
// pressed: the key is taken at a frame, the module's two seconds end at a
// later one, and on a loaded machine one frame can span seconds of game time.
int PeakAfter(const ProgramRun& run, const DiskAudio& audio, double start, const std::string& what,
              size_t from) {
    const Due due{.gameSeconds = 5, .frames = 20};
    if (!WaitForLogText(run, what + " at ", from, due))
        return -1;
    const double time = ReportedTime(run.UserFile("output.txt"), what);
    const size_t first = DiskAudio::ByteAtGameTime(start, time - 0.05);
    const size_t last = DiskAudio::ByteAtGameTime(start, time + 2);
    if (!WaitUntil(
            run, "the sound recorded", [&] { return audio.Size() >= last; }, due, from))
        return -1;
    return audio.PeakFrom(first, last);
}

TEST(FightFeedback, HeardWithoutClippingAndShownOnTheHud) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("feedback", PhobosStageModule() + HudTextProbeModule + FeedbackModule,
                              ModuleSource::Game);
    ASSERT_FALSE(home.Path().empty());
    const DiskAudio audio(SteppedRecordingPath(home));
    ProgramRun run = SteppedRecordedGame(display, home);
    const auto log = [&run] { return run.UserFile("output.txt"); };

    // The fight, measured over the game times the module reports: the same
    // steps of sound however fast the game ran. It ends within 90 game
    // seconds of its start, nine into the game. Nothing reaches full scale.
    const std::string over = "Feedback: fight over";
    ASSERT_TRUE(WaitForLogText(run, over, 0, Due{.gameSeconds = 110})) << log();
    std::string text = log();
    const double start = ReportedTime(text, "Feedback: game started");
    const size_t listenFrom = DiskAudio::ByteAtGameTime(start, ReportedTime(text, "Feedback: listening"));
    const size_t fightFrom = DiskAudio::ByteAtGameTime(start, ReportedTime(text, "Feedback: fight started"));
    const size_t fightTo = DiskAudio::ByteAtGameTime(start, ReportedTime(text, over));
    ASSERT_GT(fightTo, fightFrom) << text;
    ASSERT_TRUE(WaitUntil(
        run, "the fight recorded", [&] { return audio.Size() >= fightTo; }, Due{.gameSeconds = 5},
        LogSize(run)));
    // The ships fought as a player and a courier do: where the autopilots
    // take them varies from run to run, so the fight's loudness is judged
    // over the spans they were a few hundred metres apart, which the fight
    // lasts until they make twenty seconds.
    const RangeSpans spans = SpansWithinRange(text, start);
    ASSERT_GE(spans.seconds, 19.9) << "the ships were a few hundred metres apart for only " << spans.seconds
                                   << " s of the fight";
    const double ambience = audio.LoudnessFrom(listenFrom, fightFrom);
    const int quiet = audio.PeakFrom(0, fightFrom);
    const int guns = audio.PeakFrom(fightFrom, fightTo);
    const double fight = audio.LoudnessOver(spans.bytes);
    std::printf(
        "FightFeedback: engines and ambience %d (%.1f LUFS), fight %d over %.0f s, %.1f LUFS over the "
        "%.0f s within range\n",
        quiet, ambience, guns, ReportedTime(text, over) - ReportedTime(text, "Feedback: fight started"),
        fight, spans.seconds);
    EXPECT_EQ(audio.ClippedFrom(fightFrom, fightTo), 0u) << "of " << (fightTo - fightFrom) / 2 << " samples";
    EXPECT_GT(guns, std::max(3 * quiet, 1000)) << "the guns were not heard over the engines and ambience";
    // The fight at the loudness players set their volume for, the engines
    // and ambience heard well under it.
    ASSERT_NEAR(fight, -23.0, 3.0);
    ASSERT_LT(ambience, fight - 10);
    ASSERT_GT(ambience, fight - 20);
    EXPECT_NE(text.find("HUD text: Hit by Courier"), std::string::npos) << text;
    EXPECT_NE(text.find("HUD text: Shields: "), std::string::npos) << text;
    EXPECT_NE(text.find("HUD text: Combat: "), std::string::npos) << text;

    // Without shields, a hit costs hull, and the notice says how much. The
    // guns are quiet a few seconds after the fight (a bolt flies for 8), and
    // a courier a few hundred metres away hits within its first pass (12 to
    // 20 game seconds).
    size_t from = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Feedback: quiet", from, Due{.gameSeconds = 30})) << log();
    from = LogSize(run);
    ASSERT_TRUE(PressKey(display, run, "F6")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Feedback: player wounded", from, Due{.gameSeconds = 45})) << log();
    const size_t wounded = log().find("Feedback: player wounded", from);
    EXPECT_TRUE(WaitForLogText(run, "HUD text: Hit by Courier: hull damage ", from, kShown, wounded))
        << log();

    // The combat target off screen: its name on the HUD's combat line, an
    // arrow on the side of the screen it lies towards. A ship off screen is
    // found within a hundred frames.
    ASSERT_TRUE(WaitForLogText(run, "Feedback: target off screen", wounded, Due{.frames = 150})) << log();
    const size_t aimed = log().find("Feedback: target off screen", wounded);
    ASSERT_TRUE(WaitForLogText(run, "HUD arrow at ", aimed, kShown)) << log();
    ASSERT_TRUE(WaitForLogText(run, "HUD text: Combat: Courier", 0, kShown, aimed)) << log();
    text = log();
    double dx = 0, dy = 0;
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + aimed, "Feedback: target off screen towards %lf %lf", &dx, &dy), 2);
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("HUD arrow at ", aimed), "HUD arrow at %d %d", &x, &y), 2);
    // The window is 960x600: the arrow lies from the middle the way the target does.
    EXPECT_GT((x - 480) * dx + (y - 300) * dy, 0) << x << " " << y << " towards " << dx << " " << dy;

    // The explosions: near, 1.4 km away, and near at full volume, each heard
    // over the two game seconds from the time it went off.
    int peaks[3] = {};
    const char* const explosions[] = {"Feedback: exploded nearby", "Feedback: exploded far",
                                      "Feedback: exploded at full volume"};
    for (int i = 0; i < 3; ++i) {
        from = LogSize(run);
        ASSERT_TRUE(PressKey(display, run, "F6")) << log();
        peaks[i] = PeakAfter(run, audio, start, explosions[i], from);
        ASSERT_GE(peaks[i], 0) << log();
    }
    const auto [near, far, full] = peaks;
    std::printf("FightFeedback: explosion near %d, 1.4 km %d, near at full volume %d\n", near, far, full);
    // Within 5 dB of full scale (18427) and above the loudest moment of the
    // fight, and 12 dB over the engines and ambience from 1.4 km. Turned up
    // to full, the limiter holds it at -1 dBFS (29204), nowhere at full scale.
    EXPECT_GT(near, 18427);
    EXPECT_GT(near, 3 * guns / 2);
    EXPECT_GT(far, 4 * quiet);
    EXPECT_GT(full, near);
    EXPECT_LE(full, 29205);
    EXPECT_EQ(audio.ClippedFrom(fightFrom), 0u);

    // The arrival in the comms log, shown on the HUD; no ship named by the
    // engine's placeholder anywhere on it.
    const size_t arrived = log().find("Feedback: exploded at full volume", from);
    EXPECT_TRUE(WaitForLogText(run, "HUD text: Arrived in Sol", arrived, kShown)) << log();
    text = log();
    for (size_t at = text.find("HUD text: "); at != std::string::npos; at = text.find("HUD text: ", at + 1)) {
        const std::string line = text.substr(at, text.find('\n', at) - at);
        EXPECT_EQ(line.find("UNLABELED_SHIP"), std::string::npos) << line;
    }

    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
}

} // namespace
