// The renderer's lights: w of the position is 0 for a direction, 1 for a point.
struct Light {
	vec4 diffuse;
	vec4 specular;
	vec4 position;
};

layout(std140) uniform LightData {
	Light uLight[4];
};
