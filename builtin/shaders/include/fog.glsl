// The scene's fog and the height fog. A pass that applies them declares the keywords FOG_LINEAR, FOG_EXP, FOG_EXP2 and
// ENABLE_HEIGHT_FOG.

float Progress(float from, float to, float value) { return clamp((value - from) / max(to - from, 1e-5), 0.0, 1.0); }

// GLSL leaves a power of zero undefined.
float Curve(float share, float rate) { return pow(max(share, 1e-5), rate); }

vec3 ApplyFog(vec3 color, vec3 worldPosition) {
    float range = distance(worldPosition, CAMERA_POSITION);
#ifdef ENABLE_HEIGHT_FOG
    float low = Curve(1.0 - Progress(HEIGHT_FOG_RANGES.x, HEIGHT_FOG_RANGES.y, worldPosition.y), HEIGHT_FOG_RATES.z);
    float distant = Curve(Progress(HEIGHT_FOG_RANGES.z, HEIGHT_FOG_RANGES.w, range), HEIGHT_FOG_RATES.w);
    float thickness = HEIGHT_FOG_RATES.x * distant * mix(low, 1.0, HEIGHT_FOG_RATES.y);
    color = mix(color, HEIGHT_FOG_COLOR, clamp(thickness, 0.0, 1.0));
#endif

    float clearness = 1.0;
#if defined(FOG_LINEAR)
    clearness = range * FOG_PARAMS.z + FOG_PARAMS.w;
#elif defined(FOG_EXP)
    clearness = exp2(-range * FOG_PARAMS.y);
#elif defined(FOG_EXP2)
    clearness = exp2(-range * range * FOG_PARAMS.x * FOG_PARAMS.x);
#endif
    return mix(FOG_COLOR, color, clamp(clearness, 0.0, 1.0));
}
