#include "attributes.glsl"

in vec3 a_vertex;
in vec2 a_uv0;
out vec2 v_uv;

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
	v_uv = a_uv0;
}
