#include "attributes.glsl"
#include "lights.glsl"
#include "basesphere.glsl"

uniform sampler2D texture0;
uniform sampler2D texture1;
uniform vec4 lightIntensity;
in vec3 v_eyePos;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
out vec4 frag_color;

void main()
{
	// Near detail tiles finely, far detail coarsely; both centre on grey.
	float near = texture(texture0, v_uv * 64.0).r;
	float far = texture(texture1, v_uv * 4.0).r;
	vec3 base = v_color.rgb * (0.75 + 0.25 * near) * (0.75 + 0.25 * far) * 1.33;
	vec3 normal = normalize(v_normal);
	vec3 p = v_eyePos * geosphereInvRadius - geosphereCenter;
	vec3 light = uSceneAmbient.rgb;
	vec3 specular = vec3(0.0);
#if (NUM_LIGHTS > 0)
	for (int i = 0; i < NUM_LIGHTS; ++i) {
		vec3 toLight = normalize(uLight[i].position.xyz - v_eyePos * uLight[i].position.w);
		float lit = lightIntensity[i];
#ifdef ECLIPSE
		lit *= EclipseFactor(p, toLight);
#endif
		light += uLight[i].diffuse.rgb * max(dot(normal, toLight), 0.0) * lit;
#ifdef TERRAIN_WITH_WATER
		// Water is the colour fractals' deep blue: it alone shines.
		if (v_color.b > 0.05 && v_color.b > 2.0 * max(v_color.r, v_color.g)) {
			vec3 halfway = normalize(toLight - normalize(v_eyePos));
			specular += uLight[i].specular.rgb * pow(max(dot(normal, halfway), 0.0), 64.0) * lit;
		}
#endif
	}
#endif
	vec3 colour = base * light + specular;
#ifdef TERRAIN_WITH_LAVA
	// Lava is the bright red of the volcanic colours: it glows in the dark.
	if (v_color.r > 0.6 && v_color.r > 2.0 * v_color.g)
		colour += base * vec3(0.6, 0.25, 0.05);
#endif
#ifdef ATMOSPHERE
	float haze = AirAlong(-geosphereCenter, p);
	colour = mix(colour, atmosColor.rgb * max(light, vec3(0.05)), haze);
#endif
	frag_color = vec4(colour + uMaterialEmission.rgb, 1.0);
}
