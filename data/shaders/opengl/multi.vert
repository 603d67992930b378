#include "attributes.glsl"

in vec3 a_vertex;
in vec3 a_normal;
in vec2 a_uv0;
#ifdef USE_INSTANCING
// The instance's placement, applied before the draw's transform.
in mat4 a_transform;
#endif
#ifdef MAP_NORMAL
in vec3 a_tangent;
out vec3 v_tangent;
out vec3 v_bitangent;
#endif
#ifdef HEAT_COLOURING
// xyz: the heated side's direction in model space; w: how hot, 0 to 1.
uniform vec4 heatingNormal;
out float v_heat;
#endif
out vec3 v_eyePos;
out vec3 v_normal;
out vec2 v_uv;

void main()
{
#ifdef USE_INSTANCING
	vec4 position = a_transform * vec4(a_vertex, 1.0);
	mat3 normalMatrix = mat3(uViewMatrix) * mat3(a_transform);
#else
	vec4 position = vec4(a_vertex, 1.0);
	mat3 normalMatrix = mat3(uViewMatrix);
#endif
	gl_Position = uViewProjectionMatrix * position;
	v_eyePos = (uViewMatrix * position).xyz;
	v_normal = normalize(normalMatrix * a_normal);
	v_uv = a_uv0;
#ifdef MAP_NORMAL
	v_tangent = normalize(normalMatrix * a_tangent);
	v_bitangent = cross(v_normal, v_tangent);
#endif
#ifdef HEAT_COLOURING
	v_heat = clamp(dot(a_normal, heatingNormal.xyz), 0.0, 1.0) * heatingNormal.w;
#endif
}
