#include "attributes.glsl"
#include "lights.glsl"

uniform sampler2D texture0;
uniform sampler2D texture1;
uniform vec4 lightIntensity;
in vec2 v_uv;
out vec4 frag_color;

void main()
{
	// u runs 0..200 round the ring, v from the inner edge (0) to the outer (1).
	vec4 ring = texture(texture0, v_uv);
	float grain = texture(texture1, vec2(v_uv.y * 4.0, v_uv.x * 0.25)).r;
	vec3 light = uSceneAmbient.rgb;
#if (NUM_LIGHTS > 0)
	for (int i = 0; i < NUM_LIGHTS; ++i)
		light += uLight[i].diffuse.rgb * lightIntensity[i] * 0.8;
#endif
	float alpha = ring.a * (0.7 + 0.3 * grain);
	frag_color = vec4(ring.rgb * min(light, vec3(1.0)) * alpha, alpha);
}
