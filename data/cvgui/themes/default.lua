-- The default look of the interface: dark blue-grey panels with a cyan accent.
local accent = Color(64, 170, 220, 255)
local accentDark = Color(32, 96, 140, 255)
local panel = Color(16, 22, 30, 235)
local frame = Color(30, 42, 56, 255)

return {
	colors = {
		Text = Color(230, 236, 242, 255),
		TextDisabled = Color(120, 130, 140, 255),
		WindowBg = panel,
		ChildBg = Color(0, 0, 0, 0),
		PopupBg = Color(12, 18, 26, 245),
		Border = Color(50, 70, 90, 255),
		FrameBg = frame,
		FrameBgHovered = Color(40, 60, 80, 255),
		FrameBgActive = accentDark,
		TitleBg = Color(14, 20, 28, 255),
		TitleBgActive = Color(22, 32, 44, 255),
		Button = Color(36, 52, 70, 255),
		ButtonHovered = accentDark,
		ButtonActive = accent,
		Header = Color(36, 52, 70, 255),
		HeaderHovered = accentDark,
		HeaderActive = accent,
		CheckMark = accent,
		SliderGrab = accentDark,
		SliderGrabActive = accent,
		Tab = Color(22, 32, 44, 255),
		TabHovered = accentDark,
		TabSelected = Color(36, 60, 84, 255),
		PlotHistogram = accent,
	},
	styles = {
		WindowPadding = Vector2(8, 8),
		WindowRounding = 0,
		WindowBorderSize = 1,
		FramePadding = Vector2(6, 4),
		FrameRounding = 0,
		ItemSpacing = Vector2(8, 6),
		TabRounding = 0,
		ButtonTextAlign = Vector2(0.5, 0.5),
	},
}
