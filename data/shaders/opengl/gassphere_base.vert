#include "attributes.glsl"

in vec3 a_vertex;
in vec3 a_normal;
out vec3 v_eyePos;
out vec3 v_normal;
out vec3 v_texDir;

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
	v_eyePos = (uViewMatrix * vec4(a_vertex, 1.0)).xyz;
	v_normal = normalize(mat3(uViewMatrix) * a_normal);
	// The faces' texels run along the cube's edges with z mirrored against
	// the cube-map convention.
	v_texDir = vec3(a_normal.xy, -a_normal.z);
}
