#include "attributes.glsl"

#ifdef TEXTURE0
uniform sampler2D texture0;
in vec2 v_uv;
#endif
#ifdef VERTEXCOLOR
in vec4 v_color;
#endif
out vec4 frag_color;

void main()
{
	vec4 color = uMaterialDiffuse;
#ifdef VERTEXCOLOR
	color *= v_color;
#endif
#ifdef TEXTURE0
	color *= texture(texture0, v_uv);
#endif
#ifdef ALPHA_TEST
	if (color.a < 0.5)
		discard;
#endif
	frag_color = color;
}
