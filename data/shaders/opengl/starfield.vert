#include "attributes.glsl"

in vec3 a_vertex;
in vec3 a_normal;
in vec4 a_color;
out vec4 v_color;

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
#ifdef TEXTURE0
	gl_PointSize = clamp(1.0 + a_normal.x * 3.0, 1.0, 8.0);
#endif
	v_color = a_color * uMaterialEmission;
}
