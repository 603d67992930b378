#include "attributes.glsl"
#include "lights.glsl"

uniform vec4 lightIntensity;
#ifdef TEXTURE0
uniform sampler2D texture0;
#endif
#ifdef MAP_SPECULAR
uniform sampler2D texture1;
#endif
#ifdef MAP_EMISSIVE
uniform sampler2D texture2;
#endif
#ifdef MAP_AMBIENT
uniform sampler2D texture3;
#endif
#ifdef MAP_NORMAL
uniform sampler2D texture4;
in vec3 v_tangent;
in vec3 v_bitangent;
#endif
#ifdef MAP_COLOR
uniform sampler2D texture5;
uniform sampler2D texture6;
#endif
#ifdef HEAT_COLOURING
uniform sampler2D heatGradient;
in float v_heat;
#endif
in vec3 v_eyePos;
in vec3 v_normal;
in vec2 v_uv;
out vec4 frag_color;

void main()
{
	vec4 color = uMaterialDiffuse;
#ifdef TEXTURE0
	color *= texture(texture0, v_uv);
#endif
#ifdef MAP_COLOR
	// The pattern's red channel picks a place on the colour ramp: white, then
	// the primary, secondary and trim colours, a quarter each.
	float along = texture(texture5, v_uv).r;
	color.rgb *= texture(texture6, vec2(along, 0.5)).rgb;
#endif
#ifdef ALPHA_TEST
	if (color.a < 0.5)
		discard;
#endif

	vec3 emission = uMaterialEmission.rgb;
#ifdef MAP_EMISSIVE
	emission += texture(texture2, v_uv).rgb;
#endif
#ifdef HEAT_COLOURING
	emission += texture(heatGradient, vec2(v_heat, 0.5)).rgb * v_heat;
#endif

#ifdef LIGHTING
	vec3 normal = normalize(v_normal);
#ifdef MAP_NORMAL
	vec3 bump = texture(texture4, v_uv).xyz * 2.0 - 1.0;
	normal = normalize(mat3(normalize(v_tangent), normalize(v_bitangent), normal) * bump);
#endif
	vec4 light = uSceneAmbient;
#ifdef MAP_AMBIENT
	light *= texture(texture3, v_uv);
#endif
	vec3 specular = vec3(0.0);
#if (NUM_LIGHTS > 0)
	for (int i = 0; i < NUM_LIGHTS; ++i) {
		vec3 toLight = normalize(uLight[i].position.xyz - v_eyePos * uLight[i].position.w);
		light += uLight[i].diffuse * max(dot(normal, toLight), 0.0) * lightIntensity[i];
		vec3 halfway = normalize(toLight - normalize(v_eyePos));
		float shine = pow(max(dot(normal, halfway), 0.0), uMaterialShininess);
		specular += uLight[i].specular.rgb * shine * lightIntensity[i];
	}
#endif
	specular *= uMaterialSpecular;
#ifdef MAP_SPECULAR
	specular *= texture(texture1, v_uv).rgb;
#endif
	frag_color = vec4(color.rgb * light.rgb + specular + emission, color.a);
#else
	frag_color = vec4(color.rgb + emission, color.a);
#endif
}
