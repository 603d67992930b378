require("libs.Helpers").Call(debug.sethook, function() end, "c")
