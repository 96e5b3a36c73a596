uniform float4x4 projMat;

struct Output {
    float4 position : POSITION;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

Output main(float2 position : POSITION, float2 texCoord : TEXCOORD0, float4 color : COLOR0) {
    Output output;
    output.position = mul(projMat, float4(position, 0.0, 1.0));
    output.texCoord = texCoord;
    output.color = color;
    return output;
}
