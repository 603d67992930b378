#include "attributes.glsl"

in vec4 v_color;
out vec4 frag_color;

void main()
{
	vec3 glow = mix(uMaterialEmission.rgb, v_color.rgb, 0.3);
	frag_color = vec4(glow + uSceneAmbient.rgb * v_color.rgb, 1.0);
}
