-- A game module with a private value that only its own code may change.
local secret = "kept"

local Vault = {}

function Vault.Secret()
	return secret
end

return Vault
