#include "test_common.glsl"
#include "again.glsl"
void main() { gl_Position = vec4(scale); }
