#include "attributes.glsl"
#include "lights.glsl"

uniform vec4 lightIntensity;
uniform sampler2D texture0;
in vec3 v_eyePos;
in vec3 v_normal;
in vec2 v_uv;
out vec4 frag_color;

void main()
{
	float distance = texture(texture0, v_uv).a;
	float width = max(fwidth(distance), 0.01);
	float coverage = smoothstep(0.5 - width, 0.5 + width, distance);
#ifdef ALPHA_TEST
	if (coverage < 0.1)
		discard;
#endif
	vec4 light = uSceneAmbient;
#if (NUM_LIGHTS > 0)
	vec3 normal = normalize(v_normal);
	for (int i = 0; i < NUM_LIGHTS; ++i) {
		vec3 toLight = normalize(uLight[i].position.xyz - v_eyePos * uLight[i].position.w);
		light += uLight[i].diffuse * max(dot(normal, toLight), 0.0) * lightIntensity[i];
	}
#endif
	frag_color = vec4(uMaterialDiffuse.rgb * light.rgb + uMaterialEmission.rgb, coverage * uMaterialDiffuse.a);
}
