-- Collected later, while trusted code runs.
setmetatable({}, { __gc = debug.enabledmode })
