_G.selfRuns = (_G.selfRuns or 0) + 1
return { module = package.thisModule(), runs = _G.selfRuns, again = function() return package.reimport() end }
