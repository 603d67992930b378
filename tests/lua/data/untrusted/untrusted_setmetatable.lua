debug.setmetatable(1, {})
