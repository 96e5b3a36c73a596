uniform float4x4 projMat;
uniform float4x4 modelViewMat;

struct Output {
    float4 position : POSITION;
    float2 texCoord : TEXCOORD0;
    float3 normal : TEXCOORD1;
};

Output main(float3 position : POSITION, float2 texCoord : TEXCOORD0, float3 normal : NORMAL) {
    Output output;
    output.position = mul(projMat, mul(modelViewMat, float4(position, 1.0)));
    output.texCoord = texCoord;
    output.normal = mul((float3x3)modelViewMat, normal);
    return output;
}
