uniform sampler2D texture0;

in vec2 v_uv;
in vec4 v_color;
out vec4 frag_color;

void main()
{
	frag_color = texture(texture0, v_uv) * v_color;
}
