#include "attributes.glsl"

in vec3 a_vertex;
in vec3 a_normal;
out vec2 v_uvOffset;

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
	gl_PointSize = a_normal.z;
	v_uvOffset = a_normal.xy;
}
