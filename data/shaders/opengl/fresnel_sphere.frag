#include "attributes.glsl"

in vec3 v_eyePosition;
in vec3 v_normal;
out vec4 frag_color;

void main()
{
	vec3 toEye = normalize(-v_eyePosition);
	float rim = 1.0 - abs(dot(normalize(v_normal), toEye));
	frag_color = vec4(uMaterialDiffuse.rgb, uMaterialDiffuse.a * pow(rim, 3.0));
}
