assignedGlobal = 42
return "ran"
