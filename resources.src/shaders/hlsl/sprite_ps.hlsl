sampler2D tex : register(s0);

float4 main(float2 texCoord : TEXCOORD0, float4 color : COLOR0) : COLOR {
    return tex2D(tex, texCoord) * color;
}
