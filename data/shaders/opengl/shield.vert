#include "attributes.glsl"

in vec3 a_vertex;
in vec3 a_normal;
out vec3 v_position;
out vec3 v_normal;

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
	v_position = a_vertex;
	v_normal = normalize(mat3(uViewMatrix) * a_normal);
}
