sampler2D tex : register(s0);
uniform float4 u_color;

float4 main(float2 texCoord : TEXCOORD0, float4 color : COLOR0) : COLOR {
    return tex2D(tex, texCoord) * color * u_color;
}
