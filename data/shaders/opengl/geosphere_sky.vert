#include "attributes.glsl"

in vec3 a_vertex;
out vec3 v_eyePos;

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
	v_eyePos = (uViewMatrix * vec4(a_vertex, 1.0)).xyz;
}
