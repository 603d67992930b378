return { debug = debug, io = io }
