#include "attributes.glsl"
#include "lights.glsl"
#include "basesphere.glsl"

uniform vec4 lightIntensity;
in vec3 v_eyePos;
out vec4 frag_color;

void main()
{
	// Eye and shell point relative to the body's centre, in radii.
	vec3 eye = -geosphereCenter;
	vec3 p = v_eyePos * geosphereInvRadius - geosphereCenter;
	float haze = AirAlong(eye, p);
	vec3 light = vec3(0.05);
#if (NUM_LIGHTS > 0)
	vec3 up = normalize(mix(eye, p, 0.5));
	for (int i = 0; i < NUM_LIGHTS; ++i) {
		vec3 toLight = normalize(uLight[i].position.xyz - v_eyePos * uLight[i].position.w);
		float day = clamp(dot(up, toLight) + 0.3, 0.0, 1.0);
#ifdef ECLIPSE
		day *= EclipseFactor(up, toLight);
#endif
		light += uLight[i].diffuse.rgb * day * lightIntensity[i];
	}
#endif
	frag_color = vec4(atmosColor.rgb * light, haze);
}
