#include "attributes.glsl"

in vec3 a_vertex;
in vec4 a_color;
out vec4 v_color;

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
	v_color = a_color;
}
