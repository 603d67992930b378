#include "attributes.glsl"

in vec4 v_color;
in vec2 v_uv;
out vec4 frag_color;

void main()
{
	float r2 = dot(v_uv, v_uv);
	if (r2 > 1.0)
		discard;
	// The ball's normal, lit from the eye with the ambient as its floor.
	float facing = sqrt(1.0 - r2);
	vec3 lit = max(v_color.rgb * facing, uSceneAmbient.rgb);
	frag_color = vec4(lit, v_color.a);
}
