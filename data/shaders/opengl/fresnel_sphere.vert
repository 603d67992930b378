#include "attributes.glsl"

in vec3 a_vertex;
in vec3 a_normal;
out vec3 v_eyePosition;
out vec3 v_normal;

void main()
{
	vec4 eye = uViewMatrix * vec4(a_vertex, 1.0);
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
	v_eyePosition = eye.xyz;
	v_normal = normalize(mat3(uViewMatrix) * a_normal);
}
