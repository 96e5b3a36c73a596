sampler2D tex : register(s0);
uniform float4x4 colormatrix;

float4 main(float2 texCoord : TEXCOORD0, float4 color : COLOR0) : COLOR {
    float4 tinted = tex2D(tex, texCoord) * color;
    float4 moved = mul(colormatrix, float4(tinted.rgb, 1.0));
    return float4(saturate(moved.rgb), tinted.a);
}
