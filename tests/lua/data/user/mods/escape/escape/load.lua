local loader = load or loadstring or dofile or loadfile
return loader and "a loader is reachable"
