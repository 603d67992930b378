#include "attributes.glsl"

uniform samplerCube texture0;
in vec3 v_direction;
out vec4 frag_color;

void main()
{
	vec4 c = texture(texture0, v_direction) * uMaterialDiffuse * uMaterialEmission;
	frag_color = vec4(c.rgb, 1.0);
}
