uniform sampler2D texture;
uniform float4 color;

// Half ambient, half light from the viewer, on both sides of a face.
float4 main(float2 texCoord : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR {
    float light = 0.5 + 0.5 * abs(normalize(normal).z);
    float4 texel = tex2D(texture, texCoord) * color;
    return float4(texel.rgb * light, texel.a);
}
