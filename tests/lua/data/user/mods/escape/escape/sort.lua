-- The comparator is called with (5, {}) from the game's helper's sort.
require("libs.Helpers").SortBy({ {}, 5 }, debug.setmetatable)
