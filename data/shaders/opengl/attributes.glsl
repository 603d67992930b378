// Per-draw values every shader reads, filled by the material for each draw.
layout(std140) uniform DrawData {
	mat4 uViewMatrix;
	mat4 uViewMatrixInverse;
	mat4 uViewProjectionMatrix;
	vec4 uMaterialDiffuse;
	vec3 uMaterialSpecular;
	float uMaterialShininess;
	vec4 uMaterialEmission;
	vec4 uSceneAmbient;
};
