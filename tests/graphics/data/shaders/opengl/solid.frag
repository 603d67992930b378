#include "test_common.glsl"
uniform sampler2D texture0;
uniform vec4 tint;
layout(std140) uniform Extra {
	vec4 extraColor;
};
out vec4 frag_color;
void main()
{
	frag_color = tint * texture(texture0, vec2(0.5)) + extraColor * scale;
}
