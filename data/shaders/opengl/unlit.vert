#include "attributes.glsl"

in vec3 a_vertex;
#ifdef VERTEXCOLOR
in vec4 a_color;
out vec4 v_color;
#endif
#ifdef TEXTURE0
in vec2 a_uv0;
out vec2 v_uv;
#endif

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex, 1.0);
#ifdef VERTEXCOLOR
	v_color = a_color;
#endif
#ifdef TEXTURE0
	v_uv = a_uv0;
#endif
}
