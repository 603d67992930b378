// Which bodies the HUD's markers ring together (data/cvgui/markergroups.lua)
// and where a ring shows that a HUD window would hide
// (data/cvgui/hudspace.lua): rings that overlap are one, a ring joins only
// rings near every body it then names, and a ring names the body that leads
// it, the most important of its bodies; a ring under a window shows beside
// it. The expected groups and places are worked out by hand in the comments.

#include "BindingsTest.h"

namespace {

class HudMarkerGroupsTest : public BindingsTest {
protected:
    void SetUp() override {
        BindingsTest::SetUp();
        // Bodies as the markers see them: a kind, which ranks them (a star,
        // a planet, a ship, a container, the first first), a name, which
        // ranks those of a kind, and where each shows. group(...) is a group
        // of the projection's, its first body the main one; show(groups)
        // tells each as "main@x,y[bodies]"; split(groups) takes them in as
        // the markers do.
        ASSERT_EQ(Run(R"(
mg = require 'cvgui.markergroups'
local classes = { star = 'Star', planet = 'Planet', ship = 'Ship', cargo = 'CargoBody' }
local ranks = { star = 1, planet = 2, ship = 3, cargo = 4 }
local Body = {}
Body.__index = Body
function Body:isa(class) return classes[self.kind] == class end
function Body:IsMoreImportantThan(o)
	if ranks[self.kind] ~= ranks[o.kind] then return ranks[self.kind] < ranks[o.kind] end
	return self.name < o.name
end
bodies = {}
function body(name, kind, x, y)
	bodies[name] = setmetatable({ name = name, kind = kind, at = Vector2(x, y) }, Body)
end
function spot(b) return b.at end
function group(...)
	local g = { bodies = {} }
	for i, name in ipairs({ ... }) do g.bodies[i] = bodies[name] end
	g.mainBody = g.bodies[1]
	return g
end
function show(groups)
	local out = {}
	for _, g in ipairs(groups) do
		local names = {}
		for _, b in ipairs(g.bodies) do table.insert(names, b.name) end
		table.insert(out, string.format('%s@%d,%d[%s]', g.mainBody.name, g.screenCoordinates.x,
			g.screenCoordinates.y, table.concat(names, ' ')))
	end
	return table.concat(out, ' ')
end
-- The groups as the markers take them in.
function split(groups) return mg.Split(groups, spot) end
-- The groups of the next layout when those whose index `placed` lists
-- found room for their labels.
function merged(groups, placed)
	local marks, byIndex = {}, {}
	for i, g in ipairs(split(groups)) do marks[i] = { group = g } end
	for _, i in ipairs(placed) do byIndex[i] = {} end
	return show(mg.Settled(mg.Merged(marks, byIndex, {}), 9.75, nil, spot))
end
)"),
                  "");
    }
};

// Rings reach 9.75 px: two whose centres lie less than 19.5 px apart
// overlap. The groups come out the most important first.
TEST_F(HudMarkerGroupsTest, RingsThatOverlapAreOne) {
    struct Case {
        const char *bodies, *groups, *expected;
    };
    const Case cases[] = {
        // Two ships 13 px apart: one ring, at the first by name.
        {"body('A', 'ship', 100, 100) body('B', 'ship', 113, 100)", "{ group('B'), group('A') }",
         "A@100,100[A B]"},
        // 20 px apart: two.
        {"body('A', 'ship', 100, 100) body('B', 'ship', 120, 100)", "{ group('A'), group('B') }",
         "A@100,100[A] B@120,100[B]"},
        // A container and a ship: the ship names the ring, at the ship.
        {"body('M', 'cargo', 100, 100) body('S', 'ship', 113, 100)", "{ group('M'), group('S') }",
         "S@113,100[S M]"},
        // A ship on the planet it is seen against keeps a ring of its own.
        {"body('P', 'planet', 100, 100) body('S', 'ship', 105, 100)", "{ group('P'), group('S') }",
         "P@100,100[P] S@105,100[S]"},
        // Three ships 15 px apart in a row: the first takes in the second;
        // the third, 30 px from it, keeps its own, the first by name first.
        {"body('A', 'ship', 100, 100) body('B', 'ship', 115, 100) body('C', 'ship', 130, 100)",
         "{ group('C'), group('B'), group('A') }", "A@100,100[A B] C@130,100[C]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodies);
        ASSERT_EQ(Run(c.bodies), "");
        EXPECT_EQ(Eval("show(mg.Settled(split(" + std::string(c.groups) + "), 9.75, nil, spot))"),
                  c.expected);
    }
    // The navigation target leads its ring, however it ranks.
    ASSERT_EQ(Run("body('M', 'cargo', 100, 100) body('S', 'ship', 110, 100)"), "");
    EXPECT_EQ(Eval("show(mg.Settled(split({ group('M'), group('S') }), 9.75, bodies.M, spot))"),
              "M@100,100[M S]");
}

// A ring whose label found no room joins the nearest ring of its kind whose
// label did, else the nearest whose label did not, within 120 px; else it
// stays. A ring names only the bodies within 120 px of it: one that moved to
// a body that joined it leaves those further away rings of their own.
TEST_F(HudMarkerGroupsTest, ARingJoinsOnlyWhatIsNearIt) {
    struct Case {
        const char *bodies, *groups, *placed, *expected;
    };
    const Case cases[] = {
        // Ships whose labels found no room beside a container 20 px off:
        // they join its ring, which the first of them names and moves to.
        {"body('M', 'cargo', 100, 100) body('S1', 'ship', 80, 100) body('S2', 'ship', 80, 130)",
         "{ group('M'), group('S1'), group('S2') }", "{ 1 }", "S1@80,100[M S1 S2]"},
        // A star 510 px from the only ring named: it stays.
        {"body('Sun', 'star', 40, 40) body('Phobos', 'planet', 550, 40)", "{ group('Phobos'), group('Sun') }",
         "{ 1 }", "Sun@40,40[Sun] Phobos@550,40[Phobos]"},
        // A ship 30 px from another unnamed one and 60 px from one named:
        // the named one takes it in, as it does the other.
        {"body('A', 'ship', 100, 100) body('B', 'ship', 130, 100) body('C', 'ship', 160, 100)",
         "{ group('A'), group('B'), group('C') }", "{ 3 }", "A@100,100[C A B]"},
        // A ship 110 px from a named container whose ring holds another
        // 20 px further: the ring moves to the ship, which leads it, 130 px
        // from the other container, which takes a ring of its own.
        {"body('A', 'ship', 100, 100) body('M', 'cargo', 210, 100) body('N', 'cargo', 230, 100)",
         "{ group('A'), group('M', 'N') }", "{ 2 }", "A@100,100[M A] N@230,100[N]"},
        // Two unnamed ships 50 px apart, none named: the first joins the
        // second, which it names.
        {"body('A', 'ship', 100, 100) body('B', 'ship', 150, 100)", "{ group('A'), group('B') }", "{}",
         "A@100,100[B A]"},
        // A ship joins no planet.
        {"body('P', 'planet', 100, 100) body('S', 'ship', 140, 100)", "{ group('P'), group('S') }", "{ 1 }",
         "P@100,100[P] S@140,100[S]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodies);
        ASSERT_EQ(Run(c.bodies), "");
        EXPECT_EQ(Eval("merged(" + std::string(c.groups) + ", " + c.placed + ")"), c.expected);
    }
}

// A ring that joined another in the last frame joins it again while the
// two lie within 120 px: B, 50 px from A, does; D, 130 px from C, does not.
TEST_F(HudMarkerGroupsTest, AJoinIsKeptWhileItsRingsStayNear) {
    ASSERT_EQ(Run("body('A', 'ship', 100, 100) body('B', 'ship', 150, 100) "
                  "body('C', 'ship', 100, 300) body('D', 'ship', 230, 300) "
                  "kept = { [bodies.B] = { into = bodies.A }, [bodies.D] = { into = bodies.C } } keep = {}"),
              "");
    EXPECT_EQ(
        Eval("show(mg.Rejoined(split({ group('A'), group('B'), group('C'), group('D') }), kept, keep))"),
        "A@100,100[A B] C@100,300[C] D@230,300[D]");
    EXPECT_EQ(Eval("keep[bodies.B].into == bodies.A and keep[bodies.D] == nil"), "true");
}

// Where a ring reaching 10 px shows on an 800 x 600 screen with the HUD's
// text at the top left (10..260 by 10..140), its time buttons under it
// (10..300 by 150..180) and the radar at the bottom (270..530 by 410..590):
// where it belongs when clear of them; else at the nearest place where it
// keeps clear of them all (by the room asked for more), whole on the
// screen.
TEST_F(HudMarkerGroupsTest, ARingUnderAWindowShowsBesideIt) {
    ASSERT_EQ(Run("hudspace = require 'cvgui.hudspace' "
                  "function beside(x, y, extra, room) "
                  "  local rects = { { min = Vector2(10, 10), max = Vector2(260, 140) }, "
                  "    { min = Vector2(10, 150), max = Vector2(300, 180) }, "
                  "    { min = Vector2(270, 410), max = Vector2(530, 590) }, extra } "
                  "  local at = hudspace.Uncovered(Vector2(x, y), 10, rects, Vector2(800, 600), room or 0) "
                  "  return at and string.format('%g %g', at.x, at.y) or 'none' "
                  "end"),
              "");
    struct Case {
        const char *call, *expected;
    };
    const Case cases[] = {
        {"beside(400, 300)", "400 300"},
        // Under the text: 70 px right of it, not 130 px down past the
        // buttons; above it the ring would not be whole on screen.
        {"beside(200, 60)", "270 60"},
        // Under the text's bottom edge: below the buttons (55 px), where
        // between the two the ring would meet both.
        {"beside(100, 135)", "100 190"},
        // Under the radar: above it (100 px), not beside it (140 px), nor
        // below it, off the screen's bottom.
        {"beside(400, 500)", "400 400"},
        // The comms log 15 px right of the text (275..600 by 10..160): not
        // between them, but 70 px down, past the buttons, rather than 78 px
        // down and right to the buttons' corner below the log, or 360 px
        // right past the log.
        {"beside(250, 120, { min = Vector2(275, 10), max = Vector2(600, 160) })", "250 190"},
        // The comms log 30 px right of the text (290..600 by 10..130): in
        // the gap between them; kept 12 px further from every window, at the
        // nearest place 22 px from all: right of the buttons, below the log
        // (117 px), rather than below the buttons (142 px).
        {"beside(250, 60, { min = Vector2(290, 10), max = Vector2(600, 130) })", "270 60"},
        {"beside(250, 60, { min = Vector2(290, 10), max = Vector2(600, 130) }, 12)", "322 152"},
        // A window over the whole screen: nowhere.
        {"beside(400, 300, { min = Vector2(0, 0), max = Vector2(800, 600) })", "none"},
        // Cut by the screen's right or bottom edge, clear of the windows:
        // moved in until whole.
        {"beside(795, 300)", "790 300"},
        {"beside(700, 597)", "700 590"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;
}

// Where a menu's panel goes on an 800 x 600 screen with the time buttons at
// 10..300 by 150..180, kept 8 px from them: where it belongs when clear;
// else the nearest place clear of them (a 400 x 300 panel at 200, 100 moves
// 88 px down rather than 108 px right); a 600 x 480 panel, which fits
// nowhere, shrinks by a tenth twice, its middle moved in by half of that, and
// then goes below them (82.4 px down).
TEST_F(HudMarkerGroupsTest, AMenuLeavesTheHudsButtonsClear) {
    ASSERT_EQ(Run("hudspace = require 'cvgui.hudspace' "
                  "function panel(x, y, w, h) "
                  "  local buttons = { { min = Vector2(10, 150), max = Vector2(300, 180) } } "
                  "  local at, size = hudspace.PanelClear(Vector2(x, y), Vector2(w, h), buttons, "
                  "    Vector2(800, 600), 8) "
                  "  return string.format('%g %g %g %g', at.x, at.y, size.x, size.y) "
                  "end"),
              "");
    EXPECT_EQ(Eval("panel(400, 100, 300, 200)"), "400 100 300 200");
    EXPECT_EQ(Eval("panel(200, 100, 400, 300)"), "200 188 400 300");
    EXPECT_EQ(Eval("panel(100, 60, 600, 480)"), "157 188 486 388.8");
}

} // namespace
