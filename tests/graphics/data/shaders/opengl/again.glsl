#include "test_common.glsl"
