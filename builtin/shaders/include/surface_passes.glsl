// The passes that follow the colour pass of a shader built on surface.glsl.

@pass DepthOnly
@vertex
void main() { PlaceSurface(); }
@fragment
void main() { fragColor = ReadSurface(); }

@pass ShadowCaster
@offset 1 1
@vertex
// Both are negative: away from the light, and into the surface.
uniform vec4 _ShadowBias;
uniform vec4 _LightDirection;

void main() {
    PlaceSurface();
    float slant = 1.0 - clamp(dot(worldNormal, _LightDirection.xyz), 0.0, 1.0);
    gl_Position = WorldToClip(worldPosition + _LightDirection.xyz * _ShadowBias.x + worldNormal * slant * _ShadowBias.y);
}
@fragment
void main() { fragColor = ReadSurface(); }

// The silhouette, as a shadow projector sees it.
@pass ShadowProjection
@vertex
void main() { PlaceSurface(); }
@fragment
void main() {
    ReadSurface();
    fragColor = vec4(1.0);
}

// The back of a slightly larger copy, which shows only around the outline.
@pass TOON_EDGE
@cull front
@vertex
void main() {
    PlaceSurface();
    float width = MATERIAL(_EdgeWidth);
    gl_Position = width > 0.0 ? WorldToClip(worldPosition + worldNormal * width) : vec4(0.0, 0.0, 2.0, 1.0);
}
@fragment
void main() {
    ReadSurface();
    fragColor = MATERIAL(_EdgeColor);
}

// Only where something stands in front of it.
@pass XRay
@ztest greater
@zwrite off
@blend SrcAlpha OneMinusSrcAlpha
@vertex
void main() { PlaceSurface(); }
@fragment
void main() {
    ReadSurface();
    fragColor = MATERIAL(_XRayColor);
}
