local file = io.open("data://files/lines.txt")
getmetatable(file).__index.read = function() return "hijacked" end
