// Where the HUD's ring labels go (data/cvgui/labelplace.lua): beside the
// ring where there is room (right, left, above, below, then the corners),
// on screen and clear of what they must not cover, such as the radar at the
// bottom of the screen, and further from any other ring than from their
// own; else further out, joined to the ring by a straight line that crosses
// no other ring, line or label, so that in a crowd each name can be followed
// to its ring. The combat arrow's name goes behind the arrow, or nearby
// where a ring lies there. The expected places are worked out by hand in
// the comments.

#include "../support/MarkGeometry.h"
#include "BindingsTest.h"

#include <string>

namespace {

class HudLabelPlaceTest : public BindingsTest {
protected:
    void SetUp() override {
        BindingsTest::SetUp();
        // An 800 x 600 screen whose radar (260 x 180, 10 px over the bottom,
        // centred) covers 270..530 by 410..590; rings reach 8 px from their
        // centres. place(x, y, others, avoid, hint) places a 60 x 14 text (a
        // box of 64 x 16 round it) at a ring at (x, y) among rings at
        // `others`, clear of the radar and the rectangles `avoid`, and tells
        // where the text goes and where its line runs, if it has one.
        ASSERT_EQ(Run("lp = require 'cvgui.labelplace' "
                      "radar = { { min = Vector2(270, 410), max = Vector2(530, 590) } } "
                      "function rects(list) "
                      "  local out = {} "
                      "  for i, r in ipairs(list) do out[i] = { min = Vector2(r[1], r[2]), max = "
                      "Vector2(r[3], r[4]) } end "
                      "  return out "
                      "end "
                      "function show(p) "
                      "  if not p then return 'none' end "
                      "  local s = string.format('%d %d', math.floor(p.at.x), math.floor(p.at.y)) "
                      "  if p.line then "
                      "    s = s .. string.format(' line %d %d %d %d', math.floor(p.line.from.x + 0.5), "
                      "      math.floor(p.line.from.y + 0.5), math.floor(p.line.to.x + 0.5), "
                      "math.floor(p.line.to.y + 0.5)) "
                      "  end "
                      "  return s "
                      "end "
                      "function place(x, y, others, avoid, hint) "
                      "  local layout = lp.New(Vector2(800, 600), { radar, rects(avoid or {}) }) "
                      "  for _, o in ipairs(others or {}) do layout:AddRing(Vector2(o[1], o[2]), 8) end "
                      "  local ring = layout:AddRing(Vector2(x, y), 8) "
                      "  last = layout:Place({ { ring = ring, texts = { { text = 'name', w = 60, h = 14 } }, "
                      "hint = hint } })[1] "
                      "  return show(last) "
                      "end"),
                  "");
    }
};

TEST_F(HudLabelPlaceTest, BesideItsRingWhereThereIsRoom) {
    struct Case {
        const char *call, *expected;
    };
    // A box's near side or corner 12 px from the ring's centre (its reach
    // and 4 px), the text 2 px inside the box across and 1 px down.
    const Case cases[] = {
        {"place(400, 300)", "414 293"},                               // free: to the right
        {"place(400, 300, {}, { {405, 280, 480, 320} })", "326 293"}, // right taken: left
        {"place(790, 300)", "716 293"},                               // right off screen: left
        {"place(400, 405)", "370 378"},                               // beside would reach the radar: above
        {"place(250, 420)", "176 413"},                               // left of the radar: left
        // A ring overlapping it 2 px below (a ship's on the rock it is seen
        // against): above, away from it, 14 px from its centre, which no
        // name beside the pair can keep apart from by a ring's reach and 8 px.
        {"place(400, 300, { {400, 302} })", "370 273"},
        // The four sides taken, the upper right corner free: the box's
        // lower left corner 12 px up and right (8.49 px each way).
        {"place(400, 300, {}, { {411, 292.5, 480, 310}, {320, 290, 389, 310}, {366, 270, 400, 289}, "
         "{366, 311, 434, 330} })",
         "410 276"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;
}

// A group's count alone, where no name of it finds room (one wider than
// the screen): beside the ring as a name would go; a name that fits goes
// there instead.
TEST_F(HudLabelPlaceTest, AGroupsCountShowsWhereNoNameFindsRoom) {
    ASSERT_EQ(Run("function counted(w) "
                  "  local layout = lp.New(Vector2(800, 600), { radar }) "
                  "  local ring = layout:AddRing(Vector2(400, 300), 8) "
                  "  local p = layout:Place({ { ring = ring, texts = { { text = 'name', w = w, h = 14 } }, "
                  "    short = { text = '3', w = 8, h = 14 } } })[1] "
                  "  return show(p) .. ' ' .. p.text .. (p.how.short and ' short' or '') "
                  "end"),
              "");
    EXPECT_EQ(Eval("counted(900)"), "414 293 3 short");
    EXPECT_EQ(Eval("counted(60)"), "414 293 name");
}

TEST_F(HudLabelPlaceTest, JoinedByALineThatCrossesNoRingWhereNoPlaceBesideIsClear) {
    struct Case {
        const char *call, *expected;
    };
    const Case cases[] = {
        // A ring over the radar: the line leaves it straight up, from the
        // ring's edge at 492 to the first place over the radar in 8 px steps
        // from a 12 px line (84 px: the box's bottom at 408).
        {"place(400, 500)", "370 393 line 400 492 400 408"},
        // A ring under a rectangle (360..440 by 260..340), another ring
        // right of it at 470 300: no box beside it clears the rectangle; a
        // line left, away from the other ring, does at 36 px (the box's
        // right edge at 400 - 8 - 36 = 356), the first length whose box
        // clears it.
        {"place(400, 300, { {470, 300} }, { {360, 260, 440, 340} })", "294 293 line 392 300 356 300"},
        // Rings 20 px away on all four sides: every place beside is as near
        // one of them (none keeps 8 px more from it), and the straight lines
        // that way meet them. The line up and right passes between two, but
        // a box at its end lies nearer one of them than its own ring: at
        // 20 px long (its end 28 px out: 19.8 px each way) the box keeps
        // 11.8 px from the edges of both, and each step out brings it less
        // than a step further from them. No place.
        {"place(400, 300, { {420, 300}, {380, 300}, {400, 280}, {400, 320} })", "none"},
        // Walled in by rings all round but below, where a rectangle lies
        // 30 px under the ring: no box fits between them and no line gets
        // past the rectangle, so the label has no place.
        {"place(400, 300, { {420, 300}, {380, 300}, {400, 280}, {420, 280}, {380, 280}, {420, 320}, {380, "
         "320} }, "
         "{ {300, 330, 500, 600} })",
         "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;
}

// A label gives up after 256 places along lines (16 lengths of 16
// directions, 12 to 132 px), as a crowd's further places cost more than they
// name, unless its ring can join no other (`alone`), which would leave it
// unnamed: it tries them all. A ring at 400 200 under a rectangle 150 px
// round it (250..550 by 50..350): no box clears the rectangle before the
// 18th length, 148 px, where the box right of the line's end (at
// 400 + 8 + 148) first lies past its edge.
TEST_F(HudLabelPlaceTest, ALabelWhoseRingCanJoinNoOtherTriesEveryPlaceAlongLines) {
    ASSERT_EQ(
        Run("function placedAlone(alone) "
            "  local layout = lp.New(Vector2(800, 600), { radar, rects({ {250, 50, 550, 350} }) }) "
            "  local ring = layout:AddRing(Vector2(400, 200), 8) "
            "  return show(layout:Place({ { ring = ring, texts = { { text = 'name', w = 60, h = 14 } }, "
            "    alone = alone } })[1]) "
            "end"),
        "");
    EXPECT_EQ(Eval("placedAlone(true)"), "558 193 line 408 200 556 200");
    EXPECT_EQ(Eval("placedAlone(false)"), "none");
}

// A label keeps the place it had in the last frame while that place is
// clear, even where it would take another first; where it is taken, the
// label takes the first clear place as any other.
TEST_F(HudLabelPlaceTest, ALabelKeepsItsPlaceFromFrameToFrame) {
    ASSERT_EQ(Eval("place(400, 300)"), "414 293");
    ASSERT_EQ(Run("right = last.how place(400, 300, {}, { {405, 280, 480, 320} }) left = last.how"), "");
    EXPECT_EQ(Eval("place(400, 300, {}, {}, left)"), "326 293");
    EXPECT_EQ(Eval("place(400, 300, {}, { {320, 280, 395, 320} }, left)"), "414 293");
    // Joined: the same line while it is clear.
    ASSERT_EQ(Eval("place(400, 500)"), "370 393 line 400 492 400 408");
    ASSERT_EQ(Run("up = last.how"), "");
    EXPECT_EQ(Eval("place(400, 500, {}, {}, up)"), "370 393 line 400 492 400 408");
    EXPECT_EQ(Eval("place(400, 300, {}, {}, up)"), "414 293");
}

// What a player must be able to follow in a crowd, checked from the
// placements alone: every label on screen, clear of the HUD's window, the
// radar, every ring, every other label, further than 7 px from any ring but
// its own and no nearer any ring's edge than its own's; each line from its
// own ring's edge to its own label's edge, clear of every other ring (by
// more than a pixel), label and line.
// `crowd(n, seed, width, height)` lays n rings at least 24 px apart (as
// rings closer merge) in a patch of that size in the middle of a 1280 x
// 720 screen, each with a name of 300 px or, without its distance, 240;
// `check()` answers the first fault it finds, or "".
const std::string CrowdCheck = std::string(MarkGeometryLua) + R"(
W, H = 1280, 720
hud, radarBox = { 10, 10, 260, 200 }, { 510, 530, 770, 710 }
function crowd(n, seed, width, height)
	local rings, state = {}, seed
	local function random()
		state = (state * 1103515245 + 12345) % 2147483648
		return state / 2147483648
	end
	while #rings < n do
		local x, y = 640 - width / 2 + random() * width, 360 - height / 2 + random() * height
		local apart = true
		for _, r in ipairs(rings) do apart = apart and (r.x - x) ^ 2 + (r.y - y) ^ 2 >= 24 * 24 end
		if apart then table.insert(rings, { x = x, y = y, r = 9.25 }) end
	end
	return rings
end
function layOut(rings)
	local layout = lp.New(Vector2(W, H), { rects({ hud, radarBox }) })
	local labels = {}
	for i, r in ipairs(rings) do
		labels[i] = { ring = layout:AddRing(Vector2(r.x, r.y), r.r),
			texts = { { text = 'full ' .. i, w = 300, h = 14 }, { text = 'name ' .. i, w = 240, h = 14 } } }
	end
	return layout:Place(labels)
end
function check(rings, placed)
	local boxes, lines = {}, {}
	for i, r in ipairs(rings) do
		local p = placed[i]
		if p then
			boxes[i] = { p.min.x, p.min.y, p.max.x, p.max.y }
			if p.line then
				lines[i] = { p.line.from.x, p.line.from.y, p.line.to.x, p.line.to.y }
				local from = math.sqrt((lines[i][1] - r.x) ^ 2 + (lines[i][2] - r.y) ^ 2)
				if math.abs(from - r.r) > 0.01 then return 'line ' .. i .. ' not from its ring' end
				if not markGeometry.onEdge(lines[i][3], lines[i][4], boxes[i], 0.01) then return 'line ' .. i .. ' not to its label' end
				if markGeometry.lineUnderBox(lines[i], boxes[i]) then return 'line ' .. i .. ' through its own label' end
			elseif markGeometry.toBox(r, boxes[i]) > r.r + 4.01 then
				return 'label ' .. i .. ' apart from its ring without a line'
			end
		end
	end
	for i, b in pairs(boxes) do
		if b[1] < 0 or b[2] < 0 or b[3] > W or b[4] > H then return 'label ' .. i .. ' off screen' end
		if markGeometry.boxesMeet(b, hud) or markGeometry.boxesMeet(b, radarBox) then return 'label ' .. i .. ' over the HUD' end
		local ownGap = markGeometry.toBox(rings[i], b) - rings[i].r
		for j, r in ipairs(rings) do
			local d = markGeometry.toBox(r, b)
			if d < r.r then return 'label ' .. i .. ' over ring ' .. j end
			if j ~= i and d < r.r + 7 then return 'label ' .. i .. ' next to ring ' .. j end
			if d - r.r < ownGap then return 'label ' .. i .. ' nearer ring ' .. j .. ' than its own' end
		end
		for j, o in pairs(boxes) do
			if j ~= i and markGeometry.boxesMeet(b, o) then return 'label ' .. i .. ' over label ' .. j end
		end
	end
	for i, l in pairs(lines) do
		for j, r in ipairs(rings) do
			if j ~= i and markGeometry.ringNearLine(r, l, 1) then return 'line ' .. i .. ' over ring ' .. j end
		end
		for j, b in pairs(boxes) do
			if j ~= i and markGeometry.lineUnderBox(l, b) then return 'line ' .. i .. ' under label ' .. j end
		end
		for j, o in pairs(lines) do
			if j ~= i and markGeometry.linesCross(l, o) then return 'line ' .. i .. ' across line ' .. j end
		end
	end
	return ''
end
-- The labels placed, and those of them with lines.
function counts(placed)
	local named, lined = 0, 0
	for _, p in pairs(placed) do
		named = named + 1
		if p.line then lined = lined + 1 end
	end
	return named, lined
end
)";

TEST_F(HudLabelPlaceTest, ACrowdsNamesCanEachBeFollowedToTheirRings) {
    ASSERT_EQ(Run(CrowdCheck), "");
    // Crowds of rings as 21 and 31 ships 1.5 km away, 50 to 300 m apart,
    // make, and denser ones: half their names or more find room (the
    // markers join the rings of the others to their neighbours), most of
    // them beside their rings. A name at the end of a line keeps further
    // from every other ring than from its own, which inside a crowd it
    // seldom can: the few lines lead out of it.
    struct Case {
        const char* crowd;
        int named, beside;
    };
    const Case cases[] = {
        {"13, seed, 140, 140", 8, 8},
        {"21, seed, 200, 170", 10, 10},
        {"31, seed, 360, 260", 14, 13},
        {"31, seed, 240, 200", 12, 11},
    };
    for (const Case& c : cases)
        for (int seed = 1; seed <= 10; seed++) {
            SCOPED_TRACE(std::string(c.crowd) + ", seed " + std::to_string(seed));
            ASSERT_EQ(Run("seed = " + std::to_string(seed) + " rings = crowd(" + c.crowd +
                          ") placed = layOut(rings) named, lined = counts(placed)"),
                      "");
            EXPECT_EQ(Eval("check(rings, placed)"), "");
            EXPECT_GE(std::stoi(Eval("named")), c.named);
            EXPECT_GE(std::stoi(Eval("named - lined")), c.beside);
        }
}

// How a check of the drawn marks pairs a joining line with its ring and its
// label, on marks the HUD drew at Phobos: a container's ring B seen 3.7 px
// below and left of the rock's ring A. Their centres come from the lines'
// starts, 9.25 px (a ring's drawn reach of 8.75 px and half a pixel) out
// from them: A's line leaves straight left from (356.6, 410.5), so A is at
// (365.85, 410.5); B's leaves at 157.5 degrees from (357, 417.7), so B is at
// (357 + 9.25 cos 22.5, 417.7 - 9.25 sin 22.5) = (365.55, 414.16). A's line
// starts 9.67 px from B's centre, within 0.42 px of B's edge too, but 3.67 px
// off the straight way out of B. C is a group's ring (drawn reach 9.25 px)
// at (395.7, 427). Each line is its own ring's, in either drawing order; and
// its label's, though a box touches that label's corner where B's line ends.
TEST_F(HudLabelPlaceTest, AJoiningLineIsPairedWithTheRingItLeavesStraightOutOf) {
    ASSERT_EQ(Run(std::string(MarkGeometryLua) + R"(
A = { x = 365.85, y = 410.5, r = 8.75, name = 'A' }
B = { x = 365.55, y = 414.16, r = 8.75, name = 'B' }
C = { x = 395.7, y = 427.0, r = 9.25, name = 'C' }
phobos = { 239.6, 402.5, 344.6, 418.5, name = 'Phobos' }
carbon = { 206.1, 428.4, 331.1, 444.4, name = 'Carbon ore' }
air = { 216.2, 376.2, 381.2, 392.2, name = 'Air processors' }
touching = { 331.1, 428.4, 400, 444.4, name = 'touching' }
lines = { { 356.6, 410.5, 344.6, 410.5 }, { 357.0, 417.7, 331.1, 428.4 }, { 392.0, 418.0, 381.2, 392.2 } }
function paired(rings, boxes)
	local out = {}
	for _, l in ipairs(lines) do
		local r, b = markGeometry.lineRing(l, rings, 0.5, 0.6), markGeometry.lineBox(l, boxes, 0.6)
		table.insert(out, (r and r.name or 'none') .. ' ' .. (b and b.name or 'none'))
	end
	return table.concat(out, ', ')
end
)"),
              "");
    const char* const expected = "A Phobos, B Carbon ore, C Air processors";
    for (const char* call : {"paired({ A, B, C }, { phobos, carbon, air, touching })",
                             "paired({ B, A, C }, { touching, air, carbon, phobos })"})
        EXPECT_EQ(Eval(call), expected) << call;
    // Off every ring's edge, or off the straight way out of it: no ring.
    EXPECT_EQ(Eval("paired({ A }, {}) .. '; ' .. paired({ B }, {})"), "A none, none none, none none; "
                                                                      "none none, B none, none none");
}

// The combat arrow's name: centred behind the arrow (here pointing right,
// its name centred 100 px behind the arrow at 800 300, or further), or,
// where a ring lies there, moved further behind a ring's width (20 px) at a
// time or aside a row (18 px) at a time, the fewest steps first, to where
// its box keeps further from every ring than a ring's reach and 8 px
// (17.25 px).
TEST_F(HudLabelPlaceTest, TheArrowsNameMovesOffTheRings) {
    ASSERT_EQ(Run("function arrowName(w, rings) "
                  "  local layout = lp.New(Vector2(800, 600), { radar }) "
                  "  for _, r in ipairs(rings or {}) do layout:AddRing(Vector2(r[1], r[2]), 9.25) end "
                  "  local p = layout:PlaceNear(Vector2(700 - w / 2, 300), Vector2(-20, 0), Vector2(0, 18), "
                  "    { { text = 'Pirate', w = w, h = 14 } }) "
                  "  return string.format('%d %d', math.floor(p.min.x + 0.5), math.floor(p.min.y + 0.5)) "
                  "end"),
              "");
    struct Case {
        const char *call, *expected;
    };
    const Case cases[] = {
        // Nothing there: a 160 x 14 name's box (164 x 16) centred at 620 300.
        {"arrowName(160)", "538 292"},
        // A ring under the name's front: two steps behind (the box's right
        // edge 28 px from it); one step behind or a row aside leaves the box
        // 8 and 10 px from it.
        {"arrowName(160, { {690, 300} })", "498 292"},
        // A long name (500 px, centred at 450) over a ring 50 px behind its
        // centre: no step of the twelve behind clears it, two rows aside
        // (36 px: the box's edge 28 px from the ring) do, the row below first.
        {"arrowName(500, { {400, 300} })", "198 328"},
        // A ring there too: the rows above.
        {"arrowName(500, { {400, 300}, {400, 336} })", "198 256"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;
}

// The arrow itself (data/cvgui/combatarrow.lua) with a 160 x 14 name among
// rings of the layout. Pointing right (1, 0): its tip on the ellipse 40 px
// inside the edges at 760 300, its name's box (164 x 16) centred 18 + 6 +
// 82 = 106 px behind the tip at 654 300. A ring under the name's front
// moves it two rows aside (18 px each), below first; a ring there too, above.
// Pointing up and right (0.6, -0.8): the tip at 616 92, the name centred
// 18 + 6 + 0.6 * 82 + 0.8 * 8 = 79.6 px behind it at 568.24 155.68; a ring
// there moves it two steps of 20 px further back, to 544.24 187.68.
TEST_F(HudLabelPlaceTest, TheArrowsNameKeepsOffTheRingsUnderIt) {
    ASSERT_EQ(Run("combatarrow = require 'cvgui.combatarrow' "
                  "function arrow(dx, dy, rings) "
                  "  local layout = lp.New(Vector2(800, 600), { radar }) "
                  "  for _, r in ipairs(rings or {}) do layout:AddRing(Vector2(r[1], r[2]), 9.25) end "
                  "  local a = combatarrow.Place(Vector2(dx, dy), { text = 'Pirate', w = 160, h = 14 }, "
                  "    Vector2(800, 600), radar[1], layout) "
                  "  return string.format('tip %d %d name %d %d', math.floor(a.triangle[1].x + 0.5), "
                  "    math.floor(a.triangle[1].y + 0.5), math.floor(a.name.min.x + 0.5), "
                  "    math.floor(a.name.min.y + 0.5)) "
                  "end"),
              "");
    struct Case {
        const char *call, *expected;
    };
    const Case cases[] = {
        {"arrow(1, 0)", "tip 760 300 name 572 292"},
        {"arrow(1, 0, { {700, 300} })", "tip 760 300 name 572 328"},
        {"arrow(1, 0, { {700, 300}, {700, 336} })", "tip 760 300 name 572 256"},
        {"arrow(0.6, -0.8)", "tip 616 92 name 486 148"},
        {"arrow(0.6, -0.8, { {568.24, 155.68} })", "tip 616 92 name 462 180"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;
}

} // namespace
