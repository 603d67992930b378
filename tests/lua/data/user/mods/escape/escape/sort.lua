-- The comparator is called with (5, {}) from the trusted helper's sort.
require("libs.Helpers").SortBy({ {}, 5 }, debug.setmetatable)
