-- Where the HUD's ring labels go, so that in a crowd a player can tell which
-- ring each name belongs to. A label goes beside its ring where there is
-- room (right, left, above, below, then the corners, those facing away
-- from the rings near it first); where there is none, further out along a
-- straight joining line from the ring, the shortest line first. A label
-- keeps on screen, clear of what it must not cover (the HUD's windows, the
-- radar, the combat arrow and its name) and of the labels and lines placed
-- before it, off every ring, and never nearer to another ring than to its
-- own: further by a few pixels from any ring but its own and those its own
-- overlaps (a container's on the rock it is seen against: no name beside
-- the pair can keep apart from that one, but it keeps no nearer to it), so
-- that a name at the end of a line keeps further from every other ring than
-- the line is long; a joining line crosses no ring but its own (or one its
-- own overlaps), no label and no other line. Labels that fit beside their
-- rings are placed before any that need a line, and a label's short text
-- (its ring's count of bodies) only where none of its names finds room.
local labelplace = {}

-- Between a ring and a label beside it; between a label and any other
-- ring (and half of it more than between the label and its own ring);
-- between a joining line and a ring or line it passes.
local gap, apart, clearance = 4, 8, 2
-- A joining line's shortest and longest lengths, and how much longer each
-- further place makes it.
local shortestLine, longestLine, lineStep = 8, 240, 8
-- The places a label tries along lines before it gives up: a crowd's
-- further places cost more than they name. A label whose ring can join no
-- other (`alone`) tries them all.
local mostTries = 256
-- A label's box reaches this far past its text.
local padX, padY = 2, 1
-- The side of the squares the layout files what it holds in, so that a
-- place is checked against what lies near it only.
local cell = 48

-- A direction from a ring (a unit vector; screen y grows downwards) and the
-- point of a label's box that meets the end of its line there, as fractions
-- of the box's size: the near side's middle for the four sides, the near
-- corner between them, sliding along an edge in between.
local function direction(degrees)
	local a = math.rad(degrees)
	local ux, uy = math.cos(a), math.sin(a)
	local s = math.sin(math.rad(22.5))
	local function anchor(v) return 0.5 - 0.5 * math.max(-1, math.min(1, v / s)) end
	if math.abs(ux) < 1e-9 then ux = 0 end
	if math.abs(uy) < 1e-9 then uy = 0 end
	return { x = ux, y = uy, ax = anchor(ux), ay = anchor(uy) }
end

-- Beside a ring: right, left, above, below, then the corners. Joined by a
-- line: those and the directions between them. Each knows its place in
-- its list, which a placement keeps.
local besideDirections, lineDirections = {}, {}
for i, degrees in ipairs({ 0, 180, 270, 90, 315, 225, 45, 135 }) do
	besideDirections[i] = direction(degrees)
	besideDirections[i].index = i
end
for i, degrees in ipairs({ 0, 180, 270, 90, 315, 225, 45, 135, 337.5, 202.5, 292.5, 247.5, 22.5, 157.5, 67.5, 112.5 }) do
	lineDirections[i] = direction(degrees)
	lineDirections[i].index = i
end

local Layout = {}
Layout.__index = Layout

-- A layout of a screen of that size (Vector2) whose labels keep clear of
-- the rectangles of the lists in `avoid` ({ min =, max = } each).
function labelplace.New(screen, avoid)
	local layout = setmetatable({
		w = screen.x, h = screen.y, reach = 0, stamp = 0, found = {},
		rings = {}, ringCells = {}, boxes = {}, boxCells = {}, lines = {}, lineCells = {},
	}, Layout)
	for _, rects in ipairs(avoid or {}) do
		for _, r in ipairs(rects) do layout:AddBox(r.min, r.max) end
	end
	return layout
end

-- The squares the rectangle meets on the screen (the first and last row
-- and column): nothing off it is placed or checked.
function Layout:Squares(x0, y0, x1, y1)
	local function clamp(v, most) return math.floor(math.max(-1, math.min(most, v)) / cell) end
	return clamp(y0, self.h + 1), clamp(y1, self.h + 1), clamp(x0, self.w + 1), clamp(x1, self.w + 1)
end

-- Files the item in every square the rectangle meets.
function Layout:File(cells, item, x0, y0, x1, y1)
	local row0, row1, column0, column1 = self:Squares(x0, y0, x1, y1)
	for cy = row0, row1 do
		for cx = column0, column1 do
			local key = cy * 65536 + cx
			local list = cells[key]
			if not list then
				list = {}
				cells[key] = list
			end
			list[#list + 1] = item
		end
	end
end

-- Whether the two rings overlap.
local function overlap(a, b)
	local dx, dy, reach = a.x - b.x, a.y - b.y, a.r + b.r
	return dx * dx + dy * dy < reach * reach
end

-- The items filed in the squares the rectangle meets, each once, into the
-- layout's scratch list; gives the list and its length.
function Layout:Near(cells, x0, y0, x1, y1)
	self.stamp = self.stamp + 1
	local stamp, found, n = self.stamp, self.found, 0
	local row0, row1, column0, column1 = self:Squares(x0, y0, x1, y1)
	for cy = row0, row1 do
		for cx = column0, column1 do
			local list = cells[cy * 65536 + cx]
			if list then
				for i = 1, #list do
					local item = list[i]
					if item.seen ~= stamp then
						item.seen = stamp
						n = n + 1
						found[n] = item
					end
				end
			end
		end
	end
	return found, n
end

-- A ring at pos (Vector2) reaching `reach` pixels from it; gives the ring,
-- for the label placed at it.
function Layout:AddRing(pos, reach)
	local ring = { x = pos.x, y = pos.y, r = reach }
	table.insert(self.rings, ring)
	self:File(self.ringCells, ring, ring.x, ring.y, ring.x, ring.y)
	self.reach = math.max(self.reach, reach)
	return ring
end

-- Takes the box: later labels and lines keep clear of it.
function Layout:Take(x0, y0, x1, y1)
	local box = { x0 = x0, y0 = y0, x1 = x1, y1 = y1 }
	table.insert(self.boxes, box)
	self:File(self.boxCells, box, x0, y0, x1, y1)
end

-- A rectangle that later labels and lines keep clear of.
function Layout:AddBox(min, max)
	self:Take(min.x, min.y, max.x, max.y)
end

-- Where the segment from (x, y) along (dx, dy) (its parameter 0 to 1) first
-- meets the box from (x0, y0) to (x1, y1), or nil where it doesn't.
local function segmentEntry(x, y, dx, dy, x0, y0, x1, y1)
	local t0, t1 = 0, 1
	for axis = 1, 2 do
		local p, lo, hi = dx, x0 - x, x1 - x
		if axis == 2 then p, lo, hi = dy, y0 - y, y1 - y end
		if p == 0 then
			if lo > 0 or hi < 0 then return nil end
		else
			local a, b = lo / p, hi / p
			if a > b then a, b = b, a end
			if a > t0 then t0 = a end
			if b < t1 then t1 = b end
			if t0 > t1 then return nil end
		end
	end
	return t0
end

-- How far the box from (x0, y0) to (x1, y1) lies from the ring's centre.
local function ringToBox(r, x0, y0, x1, y1)
	local dx = r.x < x0 and x0 - r.x or r.x > x1 and r.x - x1 or 0
	local dy = r.y < y0 and y0 - r.y or r.y > y1 and r.y - y1 or 0
	return math.sqrt(dx * dx + dy * dy)
end

-- Whether the box from (x0, y0) to (x1, y1) lies on the screen, meets no
-- ring, keeps no nearer to any ring's edge than to its own ring's (`own`)
-- and further by `apart` from every ring but those its own overlaps, and
-- meets no rectangle, label or line of the layout.
function Layout:BoxClear(x0, y0, x1, y1, own)
	if x0 < 0 or y0 < 0 or x1 > self.w or y1 > self.h then return false end
	local ownGap = own and ringToBox(own, x0, y0, x1, y1) - own.r or 0
	if ownGap < 0 then return false end
	local farGap = math.max(apart, ownGap + apart * 0.5)
	local far = self.reach + farGap
	local near, n
	if far > 2 * cell then
		-- A label at the end of a long line: fewer rings than squares to look at.
		near, n = self.rings, #self.rings
	else
		near, n = self:Near(self.ringCells, x0 - far, y0 - far, x1 + far, y1 + far)
	end
	for i = 1, n do
		local r = near[i]
		if r ~= own then
			local gap = ringToBox(r, x0, y0, x1, y1) - r.r
			if gap < 0 or gap < (own and overlap(r, own) and ownGap or farGap) then return false end
		end
	end
	near, n = self:Near(self.boxCells, x0, y0, x1, y1)
	for i = 1, n do
		local b = near[i]
		if x0 < b.x1 and b.x0 < x1 and y0 < b.y1 and b.y0 < y1 then return false end
	end
	x0, y0, x1, y1 = x0 - clearance, y0 - clearance, x1 + clearance, y1 + clearance
	near, n = self:Near(self.lineCells, x0, y0, x1, y1)
	for i = 1, n do
		local l = near[i]
		if segmentEntry(l.x, l.y, l.dx, l.dy, x0, y0, x1, y1) then return false end
	end
	return true
end

-- How far a line from (x, y) along the unit vector (ux, uy) may run, at
-- most `most` pixels, before it comes within the clearance of a ring other
-- than `own` and those it overlaps, meets a rectangle or label, or crosses a
-- line. A rectangle the line starts in (the radar or a window over the
-- ring) it may leave.
function Layout:LineReach(x, y, ux, uy, most, own)
	local reach = most
	for _, r in ipairs(self.rings) do
		if r ~= own and not (own and overlap(r, own)) then
			local cx, cy, radius = r.x - x, r.y - y, r.r + clearance
			local along = cx * ux + cy * uy
			local c = cx * cx + cy * cy - radius * radius
			local disc = along * along - c
			if disc >= 0 then
				local root = math.sqrt(disc)
				if along + root >= 0 then reach = math.min(reach, math.max(0, along - root)) end
			end
		end
	end
	for _, b in ipairs(self.boxes) do
		if x < b.x0 or x > b.x1 or y < b.y0 or y > b.y1 then
			local t = segmentEntry(x, y, ux * reach, uy * reach, b.x0, b.y0, b.x1, b.y1)
			if t then reach = reach * t end
		end
	end
	for _, l in ipairs(self.lines) do
		local den = ux * l.dy - uy * l.dx
		if den ~= 0 then
			local qx, qy = l.x - x, l.y - y
			local t = (qx * l.dy - qy * l.dx) / den
			local s = (qx * uy - qy * ux) / den
			if s >= 0 and s <= 1 and t >= 0 then reach = math.min(reach, math.max(0, t - clearance)) end
		end
	end
	return reach
end

-- The box of a text of size (w, h) whose point (d.ax, d.ay) is at (x, y).
local function boxAt(x, y, d, w, h)
	local bw, bh = w + 2 * padX, h + 2 * padY
	local x0, y0 = x - d.ax * bw, y - d.ay * bh
	return x0, y0, x0 + bw, y0 + bh
end

-- A placement: the text, where it is drawn and its box (Vector2s), its
-- joining line (from, to) or nil, and how it was found (`how`, which a
-- label may give back as its hint in the next frame).
local function placement(text, x0, y0, x1, y1, how, line)
	return { text = text.text, at = Vector2(x0 + padX, y0 + padY), min = Vector2(x0, y0), max = Vector2(x1, y1),
		how = how, line = line }
end

-- The directions in the order tried at a ring: those facing away from the
-- rings near it first, in the order given where none is near.
function Layout:Ordered(ring, directions)
	local ox, oy = 0, 0
	local reach = 3 * cell
	local near, n = self:Near(self.ringCells, ring.x - reach, ring.y - reach, ring.x + reach, ring.y + reach)
	for i = 1, n do
		local dx, dy = ring.x - near[i].x, ring.y - near[i].y
		local d2 = dx * dx + dy * dy
		if d2 > 0 then ox, oy = ox + dx / d2, oy + dy / d2 end
	end
	local length = math.sqrt(ox * ox + oy * oy)
	if length == 0 then return directions end
	local keyed = {}
	for i, d in ipairs(directions) do
		keyed[i] = { d = d, key = -(d.x * ox + d.y * oy) / length + i * 1e-3 }
	end
	table.sort(keyed, function(a, b) return a.key < b.key end)
	local ordered = {}
	for i, k in ipairs(keyed) do ordered[i] = k.d end
	return ordered
end

-- Whether the label's shortest text has a place beside its ring as things
-- stand.
function Layout:FitsBeside(label, ring)
	local s, text = ring.r + gap, label.texts[#label.texts]
	for _, d in ipairs(besideDirections) do
		local x0, y0, x1, y1 = boxAt(ring.x + d.x * s, ring.y + d.y * s, d, text.w, text.h)
		if self:BoxClear(x0, y0, x1, y1, ring) then return true end
	end
	return false
end

-- The label's text of that index beside its ring in the direction d, or
-- nil where that place is taken.
function Layout:TryBeside(label, ring, d, t)
	local s, text = ring.r + gap, label.texts[t]
	local x0, y0, x1, y1 = boxAt(ring.x + d.x * s, ring.y + d.y * s, d, text.w, text.h)
	if self:BoxClear(x0, y0, x1, y1, ring) then
		self:Take(x0, y0, x1, y1)
		return placement(text, x0, y0, x1, y1, { beside = true, direction = d.index, text = t })
	end
end

-- The label beside its ring where its hint had it, or else at the first
-- place there that is clear; nil where none is.
function Layout:PlaceBeside(label, ring)
	local hint = label.hint
	if hint and hint.beside and label.texts[hint.text] then
		local p = self:TryBeside(label, ring, besideDirections[hint.direction], hint.text)
		if p then return p end
	end
	local directions = self:Ordered(ring, besideDirections)
	for t in ipairs(label.texts) do
		for _, d in ipairs(directions) do
			local p = self:TryBeside(label, ring, d, t)
			if p then return p end
		end
	end
end

-- The label's text of that index joined to its ring by a line of that
-- length in the direction d, or nil where that place is taken; `reach` is
-- how far a line may run that way.
function Layout:TryJoined(label, ring, d, t, length, reach)
	if length > reach then return nil end
	local s, text = ring.r + length, label.texts[t]
	local ex, ey = ring.x + d.x * s, ring.y + d.y * s
	local x0, y0, x1, y1 = boxAt(ex, ey, d, text.w, text.h)
	if not self:BoxClear(x0, y0, x1, y1, ring) then return nil end
	local sx, sy = ring.x + d.x * ring.r, ring.y + d.y * ring.r
	self:Take(x0, y0, x1, y1)
	local line = { x = sx, y = sy, dx = ex - sx, dy = ey - sy }
	table.insert(self.lines, line)
	self:File(self.lineCells, line, math.min(sx, ex), math.min(sy, ey), math.max(sx, ex), math.max(sy, ey))
	return placement(text, x0, y0, x1, y1, { direction = d.index, length = length, text = t },
		{ from = Vector2(sx, sy), to = Vector2(ex, ey) })
end

-- How far a line from the ring may run in the direction d.
function Layout:ReachFrom(ring, d)
	return self:LineReach(ring.x + d.x * ring.r, ring.y + d.y * ring.r, d.x, d.y, longestLine, ring)
end

-- The label joined to its ring where its hint had it, or else by the
-- shortest clear line; nil where no line within reach is clear.
function Layout:PlaceJoined(label, ring)
	local hint = label.hint
	if hint and not hint.beside and label.texts[hint.text] then
		local d = lineDirections[hint.direction]
		local p = self:TryJoined(label, ring, d, hint.text, hint.length, self:ReachFrom(ring, d))
		if p then return p end
	end
	local directions = self:Ordered(ring, lineDirections)
	local reaches, longest = {}, 0
	for i, d in ipairs(directions) do
		reaches[i] = self:ReachFrom(ring, d)
		longest = math.max(longest, reaches[i])
	end
	for t in ipairs(label.texts) do
		local tries = 0
		for length = shortestLine + gap, longest, lineStep do
			for i, d in ipairs(directions) do
				if length <= reaches[i] and (tries < mostTries or label.alone) then
					tries = tries + 1
					local p = self:TryJoined(label, ring, d, t, length, reaches[i])
					if p then return p end
				end
			end
		end
	end
end

-- A name kept near what it names (the combat arrow): the first of the
-- texts (as a label's) whose box, centred at `centre` or moved from there
-- by whole steps of `back` (Vector2, away from what it names) and of
-- `aside` (Vector2) either way, the fewest steps first, is clear as a
-- label's must be; where none is, the first text at `centre`. Takes the
-- box and gives its placement.
local nearSteps = 12
function Layout:PlaceNear(centre, back, aside, texts)
	for _, text in ipairs(texts) do
		local hw, hh = text.w * 0.5 + padX, text.h * 0.5 + padY
		for total = 0, 2 * nearSteps do
			for k = math.min(total, nearSteps), math.max(0, total - nearSteps), -1 do
				local m = total - k
				for _, sign in ipairs(m == 0 and { 1 } or { 1, -1 }) do
					local cx = centre.x + back.x * k + aside.x * m * sign
					local cy = centre.y + back.y * k + aside.y * m * sign
					if self:BoxClear(cx - hw, cy - hh, cx + hw, cy + hh) then
						self:Take(cx - hw, cy - hh, cx + hw, cy + hh)
						return placement(text, cx - hw, cy - hh, cx + hw, cy + hh, {})
					end
				end
			end
		end
	end
	local text = texts[1]
	local hw, hh = text.w * 0.5 + padX, text.h * 0.5 + padY
	self:Take(centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh)
	return placement(text, centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh, {})
end

-- The label's short text beside its ring, or else joined by a line, where
-- its hint is of a short text, tried there first; nil where neither has
-- room. Its placement's `how` says that it is the short text.
function Layout:PlaceShort(label)
	local hint = label.hint and label.hint.short and label.hint
	local short = { ring = label.ring, texts = { label.short }, hint = hint, alone = label.alone }
	local p = self:PlaceBeside(short, label.ring) or self:PlaceJoined(short, label.ring)
	if p then p.how.short = true end
	return p
end

-- Places the labels, in the order given (the most important first): first
-- those with no room beside their rings even now, then the others beside
-- their rings where they can, then those others joined by lines, then the
-- short texts of those still without a place. Each is { ring = its ring
-- (AddRing's), texts = the texts it may show, the longest first, each
-- { text =, w =, h = }, short = a text shown only where none of those
-- finds room, or nil, hint = a placement's `how`, or nil, alone = whether
-- its ring can join no other }: the place a hint names is tried first, so
-- that labels keep their places from frame to frame. Gives, by the labels'
-- indices, the placements ({ text, at, min, max, how, line }) of those that
-- found room.
function Layout:Place(labels)
	local placed, full, enclosed = {}, {}, {}
	for i, label in ipairs(labels) do
		local hint = label.hint and not label.hint.short and label.hint or nil
		full[i] = { ring = label.ring, texts = label.texts, hint = hint, alone = label.alone }
		-- A label beside its ring in the last frame most likely has room there.
		enclosed[i] = not (hint and hint.beside) and not self:FitsBeside(full[i], label.ring)
	end
	for i, label in ipairs(full) do
		if enclosed[i] then placed[i] = self:PlaceJoined(label, label.ring) end
	end
	for i, label in ipairs(full) do
		if not enclosed[i] then placed[i] = self:PlaceBeside(label, label.ring) end
	end
	for i, label in ipairs(full) do
		if not enclosed[i] then placed[i] = placed[i] or self:PlaceJoined(label, label.ring) end
	end
	for i, label in ipairs(labels) do
		if not placed[i] and label.short then placed[i] = self:PlaceShort(label) end
	end
	return placed
end

return labelplace
