-- The groups of bodies the world view's markers ring: bodies whose rings
-- would overlap share one under the most important of them, and a ring
-- whose name finds no room in a crowd joins its nearest neighbour's. Ships
-- and cargo containers never share a ring with a planet, star or station
-- they are seen against (the containers a mining shot knocks off a rock get
-- a ring apart from it), but share one with each other as other bodies do.
-- A group is { mainBody, bodies (most important first), screenCoordinates,
-- multiple }, as the projection gives them.
local Engine = require 'Engine'
local ui = require 'CvGui'

local markergroups = {}

-- Rings closer than this many pixels merge; ships, cargo and clouds farther
-- than this many metres get no ring.
local collapse = 24
local markedRange = 1e6
-- Rings that joined in the last frame for want of room join again while
-- they stay this close, so that a crowd's rings don't part and join from
-- frame to frame.
local keptJoin = 4 * collapse

-- Ships and containers, which the importance order ranks above some rocks.
local function isCraft(body)
	return body:isa("Ship") or body:isa("CargoBody")
end

-- Groups of the same kind: ships and containers, or other bodies.
local function sameKind(a, b)
	return isCraft(a.mainBody) == isCraft(b.mainBody)
end

-- Part of a group's bodies (most important first) as a group of its own,
-- ringed where its main body shows.
local function subgroup(bodies)
	local _, pos = Engine.GetBodyProjectedScreenPosition(bodies[1])
	return { mainBody = bodies[1], bodies = bodies, screenCoordinates = pos, multiple = #bodies > 1 }
end

-- The groups of the bodies in view: those of the projection, each split in
-- two where it holds ships or containers and bodies of other kinds, so that
-- neither hides the other.
function markergroups.InView()
	local groups = {}
	for _, group in ipairs(ui.GetProjectedBodiesGrouped(collapse, markedRange)) do
		local crafts, others = {}, {}
		for _, body in ipairs(group.bodies) do
			table.insert(isCraft(body) and crafts or others, body)
		end
		if #crafts > 0 and #others > 0 then
			table.insert(groups, subgroup(others))
			table.insert(groups, subgroup(crafts))
		else
			table.insert(groups, group)
		end
	end
	return groups
end

-- Joins the group to the other: one ring names both. Notes it in `keep`
-- by the group's main body ({ into = the other's main body }).
local function join(group, into, keep)
	for _, body in ipairs(group.bodies) do table.insert(into.bodies, body) end
	into.multiple = true
	keep[group.mainBody] = { into = into.mainBody }
end

-- The groups with those that joined another in the last frame (as `kept`,
-- by main body, noted it) joined to it again while their rings stay close;
-- notes the joins in `keep`.
function markergroups.Rejoined(groups, kept, keep)
	local byMain, left = {}, {}
	for _, group in ipairs(groups) do byMain[group.mainBody] = group end
	for _, group in ipairs(groups) do
		local into = kept[group.mainBody] and kept[group.mainBody].into
		into = into and byMain[into]
		if into and into ~= group and not (kept[into.mainBody] and kept[into.mainBody].into) and
			sameKind(group, into) and (group.screenCoordinates - into.screenCoordinates):length() < keptJoin then
			join(group, into, keep)
		else
			table.insert(left, group)
		end
	end
	return left
end

-- The groups of the marks ({ group, pos } each) with those whose labels
-- found no room (no `placed` at their index) each joined to the nearest
-- group of its kind whose label did, which then names them too; notes the
-- joins in `keep`.
function markergroups.Merged(marks, placed, keep)
	local groups = {}
	for i, m in ipairs(marks) do
		if placed[i] then table.insert(groups, m.group) end
	end
	for i, m in ipairs(marks) do
		if not placed[i] then
			local nearest, distance
			for j, o in ipairs(marks) do
				if placed[j] and sameKind(o.group, m.group) then
					local d = (o.pos - m.pos):length()
					if not distance or d < distance then nearest, distance = o.group, d end
				end
			end
			if nearest then
				join(m.group, nearest, keep)
			else
				table.insert(groups, m.group)
			end
		end
	end
	return groups
end

return markergroups
