#include "attributes.glsl"

// Up to eight hits in the shield model's space: xyz the position, w the
// fraction of the hit's life gone (0 new, 1 expired).
layout(std140) uniform ShieldHitBlock {
	vec4 hits[8];
	float strength;
	float coolDown;
	vec2 padding;
};
uniform int hitCount;
in vec3 v_position;
in vec3 v_normal;
out vec4 frag_color;

void main()
{
	// A faint rim everywhere, brighter while the shield recovers.
	float rim = 1.0 - abs(normalize(v_normal).z);
	float glow = 0.15 * rim * strength + 0.2 * clamp(coolDown, 0.0, 1.0);
	for (int i = 0; i < hitCount && i < 8; i++) {
		float life = 1.0 - hits[i].w;
		float radius = mix(1.0, 20.0, hits[i].w);
		float d = distance(v_position, hits[i].xyz);
		glow += life * (1.0 - smoothstep(0.0, radius, d));
	}
	// The material's diffuse colour is a one-byte placeholder: the shield's
	// colour is its own.
	frag_color = vec4(0.4, 0.7, 1.0, clamp(glow, 0.0, 1.0));
}
