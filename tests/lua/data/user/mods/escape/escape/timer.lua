require("Timer"):CallAt(150, debug.enabledmode)
