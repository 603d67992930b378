-- Collected later, while the game's code runs.
setmetatable({}, { __gc = debug.enabledmode })
