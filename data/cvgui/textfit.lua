-- A text shortened to one line of a given width, for a name that must keep
-- to its row: whole when it fits, else its longest start that fits with an
-- ellipsis after it, cut between two characters (UTF-8) and without the
-- blanks before the ellipsis. The caller measures (ui.CalcTextSize in the
-- interface), so the cut follows the font.
local textfit = {}

textfit.ellipsis = "\xE2\x80\xA6"

-- Whether byte i of the text begins a character: UTF-8's continuation
-- bytes don't.
local function beginsCharacter(text, i)
	local byte = text:byte(i)
	return not byte or byte < 0x80 or byte >= 0xC0
end

-- The first n bytes of the text, cut back to a character's beginning, with
-- the ellipsis.
local function cut(text, n)
	while n > 0 and not beginsCharacter(text, n + 1) do n = n - 1 end
	return text:sub(1, n):gsub("%s+$", "") .. textfit.ellipsis
end

-- The text as a line of that width shows it; widthOf(text) answers a
-- text's width. The ellipsis alone when not even one character fits.
function textfit.Shorten(text, width, widthOf)
	if widthOf(text) <= width then return text end
	-- A start of `fits` bytes fits, one of `over` bytes doesn't.
	local fits, over = 0, #text
	while over - fits > 1 do
		local n = math.floor((fits + over) / 2)
		if widthOf(cut(text, n)) <= width then fits = n else over = n end
	end
	return cut(text, fits)
end

return textfit
