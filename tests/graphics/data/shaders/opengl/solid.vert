#include "test_common.glsl"
in vec3 a_vertex;
void main()
{
	gl_Position = vec4(a_vertex * scale, 1.0);
}
