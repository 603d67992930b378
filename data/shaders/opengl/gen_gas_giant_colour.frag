#include "attributes.glsl"

uniform sampler2D permTexture;
uniform sampler2D gradTexture;
uniform sampler2D rampTexture;

layout(std140) uniform GasGiantFace {
	vec4 corner0;
	vec4 corner1;
	vec4 corner2;
	vec4 corner3;
	float frequency;
	float invSize;
	float hueAdjust;
	float unused;
};

in vec2 v_uv;
out vec4 frag_color;

#ifndef FBM_OCTAVES
#define FBM_OCTAVES 5
#endif

int perm(int i)
{
	return int(texelFetch(permTexture, ivec2(i & 255, 0), 0).r * 255.0 + 0.5);
}

vec3 grad(int i)
{
	return floor(texelFetch(gradTexture, ivec2(i, 0), 0).rgb * 2.0 + 0.5) - 1.0;
}

float corner(int g, vec3 d)
{
	float t = 0.6 - dot(d, d);
	if (t <= 0.0)
		return 0.0;
	t *= t;
	return t * t * dot(grad(g), d);
}

// Three-dimensional simplex noise, the same lattice, skew and gradients as
// the processor's noise.
float simplex(vec3 p)
{
	const float F3 = 1.0 / 3.0;
	const float G3 = 1.0 / 6.0;
	float s = (p.x + p.y + p.z) * F3;
	vec3 cell = floor(p + s);
	float t = (cell.x + cell.y + cell.z) * G3;
	vec3 d0 = p - (cell - t);
	bool A = d0.y >= d0.z, B = d0.y <= d0.x, C = d0.z <= d0.x;
	ivec3 o1 = ivec3(B && C, A && !B, !A && !C);
	ivec3 o2 = ivec3(B || C, !B || A, !(A && C));
	vec3 d1 = d0 - vec3(o1) + G3;
	vec3 d2 = d0 - vec3(o2) + 2.0 * G3;
	vec3 d3 = d0 - 1.0 + 0.5;
	ivec3 c = ivec3(cell) & 255;
	int g0 = perm(c.x + perm(c.y + perm(c.z))) % 12;
	int g1 = perm(c.x + o1.x + perm(c.y + o1.y + perm(c.z + o1.z))) % 12;
	int g2 = perm(c.x + o2.x + perm(c.y + o2.y + perm(c.z + o2.z))) % 12;
	int g3 = perm(c.x + 1 + perm(c.y + 1 + perm(c.z + 1))) % 12;
	return 32.0 * (corner(g0, d0) + corner(g1, d1) + corner(g2, d2) + corner(g3, d3));
}

float fbm(vec3 p)
{
	float sum = 0.0, amplitude = 1.0, total = 0.0;
	for (int i = 0; i < FBM_OCTAVES; ++i) {
		sum += amplitude * simplex(p);
		total += amplitude;
		amplitude *= 0.5;
		p *= 2.0;
	}
	return sum / total;
}

// Turns the colour's hue by angle (radians) about the grey axis.
vec3 turnHue(vec3 c, float angle)
{
	const vec3 k = vec3(0.57735);
	float cosA = cos(angle);
	return c * cosA + cross(k, c) * sin(angle) + k * dot(k, c) * (1.0 - cosA);
}

void main()
{
	// The texel's place on the face, 0..1 from the first to the last texel.
	float last = 1.0 / invSize - 1.0;
	float x = (v_uv.x - 0.5) / last;
	float y = (v_uv.y - 0.5) / last;
	vec3 a = corner0.xyz;
	vec3 p = normalize(a + (corner1.xyz - a) * x * (1.0 - y) + (corner2.xyz - a) * x * y +
	                   (corner3.xyz - a) * (1.0 - x) * y);
	float f = max(frequency, 0.5);
	// Bands follow latitude, torn sideways by turbulence.
	float swirl = fbm(p * (4.0 * f));
	float bands = fbm(vec3(swirl * 0.3, p.y * 6.0 * f + swirl * 0.5, swirl * 0.3));
	float v = clamp(0.5 + 0.9 * bands, 0.0, 1.0);
	vec3 colour = texture(rampTexture, vec2(v, 0.5)).rgb;
	colour = clamp(turnHue(colour, hueAdjust * PI), 0.0, 1.0);
	frag_color = vec4(colour, 1.0);
}
