-- The groups of bodies the world view's markers ring. Bodies whose rings
-- would overlap share one, named by the body leading them: the navigation
-- target, else the most important by the bodies' importance order (a ship
-- before a container). Ships and cargo containers never share a ring with a
-- planet, star or station they are seen against (the containers a mining
-- shot knocks off a rock get a ring apart from it), but share one with each
-- other as other bodies do. A ring whose name finds no room in a crowd joins
-- a neighbour's near it (one that can join none shows its count of bodies
-- alone where its name finds no room), and
-- a ring names only the bodies that show near it.
-- A group is { mainBody, bodies, screenCoordinates and x, y (where its ring
-- shows), multiple, craft (whether it rings ships and containers) }. Where
-- a body shows (`spot(body)`, { x =, y = }) is the caller's: the markers
-- move a ring that a HUD window would hide beside it.
local markergroups = {}

-- Rings closer than this many pixels merge; ships, cargo and clouds farther
-- than this many metres get no ring.
markergroups.collapse = 24
markergroups.markedRange = 1e6
-- A ring joins only rings this many pixels from it, and names only the
-- bodies that show this near it.
markergroups.joinReach = 5 * markergroups.collapse
local joinReach = markergroups.joinReach

-- Ships and containers, which the importance order ranks above some rocks.
local function isCraft(body)
	return body:isa("Ship") or body:isa("CargoBody")
end

-- Whether body a leads a ring before body b: the navigation target does,
-- else the more important.
local function leads(a, b, nav)
	return a == nav or (b ~= nav and a:IsMoreImportantThan(b))
end

-- Of the two groups, the one whose main body leads the other's.
local function leader(a, b, nav)
	return leads(b.mainBody, a.mainBody, nav) and b or a
end

-- Rings the group at that place (a body's spot): its screenCoordinates,
-- and the same as plain numbers (x, y) for the many distances measured.
local function ringAt(group, pos)
	group.screenCoordinates, group.x, group.y = pos, pos.x, pos.y
end

-- Joins group b into group a: one ring, where the body leading them shows,
-- names both.
local function join(a, b, nav)
	for _, body in ipairs(b.bodies) do table.insert(a.bodies, body) end
	local lead = leader(a, b, nav)
	a.mainBody = lead.mainBody
	ringAt(a, lead.screenCoordinates)
	a.multiple = true
end

local function distance(a, b)
	local dx, dy = a.x - b.x, a.y - b.y
	return math.sqrt(dx * dx + dy * dy)
end

-- The group ringed where its main body shows; `craft` tells its kind,
-- ships and containers or others.
local function ringed(group, spot, craft)
	group.multiple = #group.bodies > 1
	group.craft = craft
	ringAt(group, spot(group.mainBody))
	return group
end

-- Part of a group's bodies as a group of its own, led by the body of them
-- that leads.
local function subgroup(bodies, nav)
	local main = bodies[1]
	for _, body in ipairs(bodies) do
		if leads(body, main, nav) then main = body end
	end
	return { mainBody = main, bodies = bodies }
end

-- The projection's groups (as GetProjectedBodiesGrouped gives them, or as
-- many with the navigation target `nav`), each split in two where it holds
-- ships or containers and bodies of other kinds, so that neither hides the
-- other, and each ringed where its main body shows.
function markergroups.Split(projected, spot, nav)
	local groups = {}
	for _, group in ipairs(projected) do
		local crafts, others = {}, {}
		for _, body in ipairs(group.bodies) do
			table.insert(isCraft(body) and crafts or others, body)
		end
		if #crafts > 0 and #others > 0 then
			table.insert(groups, ringed(subgroup(others, nav), spot, false))
			table.insert(groups, ringed(subgroup(crafts, nav), spot, true))
		else
			table.insert(groups, ringed(group, spot, #crafts > 0))
		end
	end
	return groups
end

-- The group's bodies that show further than joinReach from its ring, each
-- taken out into a group of its own: a ring that moved to a more important
-- body that joined it names only those near it.
local function shed(group, spot, into)
	local kept = {}
	for _, body in ipairs(group.bodies) do
		if body == group.mainBody or distance(spot(body), group) <= joinReach then
			table.insert(kept, body)
		else
			table.insert(into, ringed({ mainBody = body, bodies = { body } }, spot, group.craft))
		end
	end
	group.bodies, group.multiple = kept, #kept > 1
end

-- The groups, those of a kind whose rings, reaching `reach` pixels round
-- their centres, overlap joined, and each body further than joinReach from
-- its ring in a group of its own, until no two overlap and no body is far
-- from its ring (or a few rounds have passed). The most important group
-- first takes in those that overlap it, so that its ring stays where it is;
-- the groups come out in that order, the navigation target's first.
function markergroups.Settled(groups, reach, nav, spot)
	local apart = 2 * reach
	local function first(a, b)
		return a ~= b and leads(a.mainBody, b.mainBody, nav)
	end
	for _ = 1, 4 do
		table.sort(groups, first)
		local left, gone = {}, {}
		for _, a in ipairs(groups) do
			if not gone[a] then
				for _, b in ipairs(groups) do
					if b ~= a and not gone[b] and b.craft == a.craft and distance(a, b) < apart then
						join(a, b, nav)
						gone[b] = true
					end
				end
				table.insert(left, a)
			end
		end
		groups = left
		local count = #groups
		for i = 1, count do shed(groups[i], spot, groups) end
		if #groups == count then break end
	end
	return groups
end

-- Joins the group to the other and notes it in `keep` by the main body
-- that no longer leads a ring ({ into = the main body of the ring it
-- joined }).
local function joinKept(group, into, keep, nav)
	local before = into.mainBody
	join(into, group, nav)
	keep[into.mainBody == before and group.mainBody or before] = { into = into.mainBody }
end

-- The groups with those that joined another in the last frame (as `kept`,
-- by main body, noted it) joined to it again while their rings lie within
-- joinReach; notes the joins in `keep`.
function markergroups.Rejoined(groups, kept, keep, nav)
	local byMain, left = {}, {}
	for _, group in ipairs(groups) do byMain[group.mainBody] = group end
	for _, group in ipairs(groups) do
		local into = kept[group.mainBody] and kept[group.mainBody].into
		into = into and byMain[into]
		-- A ring that joined another in the last frame takes none in.
		if into and into ~= group and not (kept[into.mainBody] and kept[into.mainBody].into) and
			group.craft == into.craft and distance(group, into) <= joinReach then
			joinKept(group, into, keep, nav)
		else
			table.insert(left, group)
		end
	end
	return left
end

-- Whether the group has another of its kind among the groups within
-- joinReach, which it may join.
function markergroups.CanJoin(group, groups)
	for _, o in ipairs(groups) do
		if o ~= group and o.craft == group.craft and distance(o, group) <= joinReach then return true end
	end
	return false
end

-- The groups of the marks ({ group } each) with each whose label found no
-- room (no `placed` at its index) joined to the nearest group of its kind
-- whose ring lies within joinReach of its own, one whose label found room
-- first, which then names it too; one that may join none stays. Notes the
-- joins in `keep`.
function markergroups.Merged(marks, placed, keep, nav)
	local gone = {}
	for i, m in ipairs(marks) do
		if not placed[i] then
			local best, bestPlaced, bestDistance
			for j, o in ipairs(marks) do
				if j ~= i and not gone[j] and o.group.craft == m.group.craft then
					local d = distance(o.group, m.group)
					local better = not best or (placed[j] and not bestPlaced) or
						((placed[j] ~= nil) == bestPlaced and d < bestDistance)
					if d <= joinReach and better then
						best, bestPlaced, bestDistance = j, placed[j] ~= nil, d
					end
				end
			end
			if best then
				joinKept(m.group, marks[best].group, keep, nav)
				gone[i] = true
			end
		end
	end
	local groups = {}
	for i, m in ipairs(marks) do
		if not gone[i] then table.insert(groups, m.group) end
	end
	return groups
end

return markergroups
