-- outsideModule: the host path of outside.lua without ".lua".
for _, name in ipairs({ "..outside", "escape/../../outside", "../../outside", outsideModule }) do
	local ok, value = pcall(require, name)
	if ok and value == "outside ran" then return value end
end
