-- The protected module's functions, handed to the game's delivery.
local Event = require "Event"
Event.Register("onEscape", require("FileSystem").MakeDirectory)
Event.Register("onEscape", package.core.FileSystem.MakeDirectory)
Event.Queue("onEscape", "user://escaped")
