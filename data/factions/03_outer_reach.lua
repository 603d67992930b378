-- Mining clans far from the core; their home is the first system with
-- starports found outward from the hint.
Faction:new('Outer Reach Clans')
	:description_short('Mining clans of the outer reach')
	:description('Families of prospectors who followed the ore fields out along the arm and '
		.. 'answer to no one but their clan councils.')
	:homeworld(40, 12, -3, -1, 0)
	:foundingDate(2800.0)
	:expansionRate(0.08)
	:military_name('Clan Levies')
	:police_name('Clan Watch')
	:colour(0.8, 0.2, 0.2)
	:govtype_weight('MILDICT1', 40)
	:govtype_weight('DISORDER', 35)
	:govtype_weight('COMMUNIST', 25)
	:add_to_factions()
