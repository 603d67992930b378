#include "attributes.glsl"

in vec3 a_vertex;
in vec2 a_uv0;
in vec4 a_color;
uniform float commandDepth;
out vec2 v_uv;
out vec4 v_color;

void main()
{
	gl_Position = uViewProjectionMatrix * vec4(a_vertex.xy, commandDepth, 1.0);
	v_uv = a_uv0;
	v_color = a_color;
}
