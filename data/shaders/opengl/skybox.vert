#include "attributes.glsl"

in vec3 a_vertex;
out vec3 v_direction;

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
	v_direction = a_vertex;
}
