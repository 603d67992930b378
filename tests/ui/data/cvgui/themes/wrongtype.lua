-- A colour that is not a Color.
return { colors = { Text = "red", Button = Color(0, 255, 0, 255) }, styles = {} }
