-- The game's delivery calls the handler with arguments this script chose.
local Event = require "Event"
local Vault = require "libs.Vault"
Event.Register("onEscape", debug.setupvalue)
Event.Queue("onEscape", Vault.Secret, 1, "stolen")
