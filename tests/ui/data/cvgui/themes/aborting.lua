-- Style values that this ImGui aborts on at the next frame.
return { colors = {}, styles = { Alpha = 2, ScrollbarSize = 0 } }
