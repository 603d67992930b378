#include "attributes.glsl"

uniform sampler2D texture0;
uniform float spriteUvScale;
in vec2 v_uvOffset;
out vec4 frag_color;

void main()
{
#ifdef USE_SPRITE_ATLAS
	frag_color = texture(texture0, v_uvOffset + gl_PointCoord * spriteUvScale);
#else
	frag_color = texture(texture0, gl_PointCoord);
#endif
	// The material's colour tints the sprite (white leaves it as drawn).
	frag_color *= uMaterialDiffuse;
}
