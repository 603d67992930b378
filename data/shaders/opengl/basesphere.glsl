// What every sphere shader reads: the body and its air in view space, and up
// to three eclipse shadows, all in body radii unless noted.
layout(std140) uniform BaseSphereData {
	vec3 geosphereCenter;   // body centre in view space, in radii
	float geosphereRadius;  // metres
	float geosphereInvRadius;
	float geosphereAtmosTopRad;
	float geosphereAtmosFogDensity;
	float geosphereAtmosInvScaleHeight;
	vec4 atmosColor;
	vec3 coefficientsR;
	vec3 coefficientsM;
	vec2 scaleHeight;
	vec4 shadowCentreX;
	vec4 shadowCentreY;
	vec4 shadowCentreZ;
	vec4 srad;
	vec4 lrad;
	vec4 sdivlrad;
};

uniform int NumShadows;

// Fraction of the light's disc left visible from p (view orientation, radii
// relative to the body's centre) along the direction to the light.
float EclipseFactor(vec3 p, vec3 toLight)
{
	float lit = 1.0;
	for (int i = 0; i < 3; ++i) {
		if (i >= NumShadows)
			break;
		vec3 centre = vec3(shadowCentreX[i], shadowCentreY[i], shadowCentreZ[i]);
		vec3 rel = centre - p;
		float along = dot(rel, toLight);
		if (along <= 0.0)
			continue;
		// Distance of the occluder's centre from the ray, against the discs.
		float off = length(rel - along * toLight);
		float inner = max(srad[i] - lrad[i], 0.0);
		float outer = srad[i] + lrad[i];
		float cover = 1.0 - smoothstep(inner, outer, off);
		lit *= 1.0 - cover * min(sdivlrad[i] * sdivlrad[i], 1.0);
	}
	return lit;
}

// Thickness of the air along the view ray from the eye to p (both in radii,
// relative to the body's centre), as a 0..1 haze amount.
float AirAlong(vec3 eye, vec3 p)
{
	vec3 d = p - eye;
	float len = length(d);
	if (len <= 0.0)
		return 0.0;
	d /= len;
	// The ray's nearest point to the centre and the chord through the air shell.
	float b = dot(eye, d);
	float c = dot(eye, eye) - geosphereAtmosTopRad * geosphereAtmosTopRad;
	float disc = b * b - c;
	if (disc <= 0.0)
		return 0.0;
	float s = sqrt(disc);
	float t0 = max(-b - s, 0.0);
	float t1 = min(-b + s, len);
	if (t1 <= t0)
		return 0.0;
	// Optical depth by the midpoint rule over the chord, air thinning
	// exponentially with height.
	float depth = 0.0;
	float stepLength = (t1 - t0) / 8.0;
	for (int i = 0; i < 8; ++i) {
		float h = max(length(eye + d * (t0 + (float(i) + 0.5) * stepLength)) - 1.0, 0.0);
		depth += exp(-h * geosphereAtmosInvScaleHeight);
	}
	return 1.0 - exp(-geosphereAtmosFogDensity * depth * stepLength * geosphereRadius);
}
