#include "attributes.glsl"

uniform sampler2D texture0;
in vec2 v_uv;
out vec4 frag_color;

void main()
{
	vec4 texel = texture(texture0, v_uv);
	float power = uMaterialEmission.r;
	float flicker = mix(0.75, 1.0, uMaterialEmission.a);
	frag_color = vec4(texel.rgb * uMaterialDiffuse.rgb * power * flicker, texel.a * uMaterialDiffuse.a);
}
