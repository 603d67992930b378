coroutine.wrap(debug.enabledmode)()
