sampler2D tex : register(s0);
uniform float4 color;

float4 main(float2 texCoord : TEXCOORD0) : COLOR {
    return tex2D(tex, texCoord) * color;
}
