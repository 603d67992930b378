#include "attributes.glsl"
#include "lights.glsl"
#include "basesphere.glsl"

uniform samplerCube texture0;
uniform vec4 lightIntensity;
in vec3 v_eyePos;
in vec3 v_normal;
in vec3 v_texDir;
out vec4 frag_color;

void main()
{
	vec3 base = texture(texture0, v_texDir).rgb;
	vec3 normal = normalize(v_normal);
	vec3 p = v_eyePos * geosphereInvRadius - geosphereCenter;
	vec3 light = uSceneAmbient.rgb;
#if (NUM_LIGHTS > 0)
	for (int i = 0; i < NUM_LIGHTS; ++i) {
		vec3 toLight = normalize(uLight[i].position.xyz - v_eyePos * uLight[i].position.w);
		float lit = lightIntensity[i];
#ifdef ECLIPSE
		lit *= EclipseFactor(p, toLight);
#endif
		light += uLight[i].diffuse.rgb * max(dot(normal, toLight), 0.0) * lit;
	}
#endif
	vec3 colour = base * light;
#ifdef ATMOSPHERE
	float haze = AirAlong(-geosphereCenter, p);
	colour = mix(colour, atmosColor.rgb * max(light, vec3(0.05)), haze);
#endif
	frag_color = vec4(colour, 1.0);
}
