-- Sets one colour and one number; everything else keeps its value.
return {
	colors = { Button = Color(255, 0, 0, 255), NotAColourName = Color(1, 2, 3, 4) },
	styles = { WindowRounding = 7, FramePadding = Vector2(3, 2) },
}
