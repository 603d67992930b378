uniform float scale;
