-- Delivery reads the record's name through its metamethod.
local Event = require "Event"
Event[#Event + 1] = setmetatable({}, { __index = debug.enabledmode })
