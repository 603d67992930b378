return { colors = {
