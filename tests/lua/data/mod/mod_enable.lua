debug.enabledmode()
