uniform float4x4 mvp;

struct Output {
    float4 position : POSITION;
    float2 texCoord : TEXCOORD0;
};

Output main(float2 position : POSITION, float2 texCoord : TEXCOORD0) {
    Output output;
    output.position = mul(mvp, float4(position, 0.0, 1.0));
    output.texCoord = texCoord;
    return output;
}
