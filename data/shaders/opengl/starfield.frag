#include "attributes.glsl"

#ifdef TEXTURE0
uniform sampler2D texture0;
#endif
in vec4 v_color;
out vec4 frag_color;

void main()
{
#ifdef TEXTURE0
	frag_color = v_color * texture(texture0, gl_PointCoord);
#else
	frag_color = v_color;
#endif
}
