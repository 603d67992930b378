-- A mod's module: its table is its scripts' own.
return { count = 0 }
