#include "attributes.glsl"

in vec3 a_vertex;
in vec4 a_color;
in vec2 a_uv0;
out vec4 v_color;
out vec2 v_uv;

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
	v_color = a_color;
	v_uv = a_uv0 * 2.0 - 1.0;
}
