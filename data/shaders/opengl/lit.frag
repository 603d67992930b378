#include "attributes.glsl"
#include "lights.glsl"

uniform vec4 lightIntensity;
in vec3 v_eyePos;
in vec3 v_normal;
#ifdef TEXTURE0
uniform sampler2D texture0;
in vec2 v_uv;
#endif
out vec4 frag_color;

void main()
{
	vec4 base = uMaterialDiffuse;
#ifdef TEXTURE0
	base *= texture(texture0, v_uv);
#endif
	vec3 normal = normalize(v_normal);
	vec4 light = uSceneAmbient;
	vec4 specular = vec4(0.0);
#if (NUM_LIGHTS > 0)
	for (int i = 0; i < NUM_LIGHTS; ++i) {
		vec3 toLight = normalize(uLight[i].position.xyz - v_eyePos * uLight[i].position.w);
		float diffuse = max(dot(normal, toLight), 0.0);
		light += uLight[i].diffuse * diffuse * lightIntensity[i];
		vec3 halfway = normalize(toLight - normalize(v_eyePos));
		float shine = pow(max(dot(normal, halfway), 0.0), uMaterialShininess);
		specular += uLight[i].specular * shine * lightIntensity[i];
	}
#endif
	frag_color = vec4(base.rgb * light.rgb + uMaterialSpecular * specular.rgb + uMaterialEmission.rgb, base.a);
}
