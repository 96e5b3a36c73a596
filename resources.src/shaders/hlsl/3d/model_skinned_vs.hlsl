uniform float4x4 projMat;
uniform float4x4 modelViewMat;
uniform float4x4 boneMats[24];

struct Output {
    float4 position : POSITION;
    float2 texCoord : TEXCOORD0;
    float3 normal : TEXCOORD1;
};

Output main(float3 position : POSITION, float2 texCoord : TEXCOORD0, float3 normal : NORMAL,
            float4 boneInds : BLENDINDICES, float4 boneWeights : BLENDWEIGHT) {
    float4x4 skin = boneWeights.x * boneMats[(int)boneInds.x] + boneWeights.y * boneMats[(int)boneInds.y] +
                    boneWeights.z * boneMats[(int)boneInds.z] + boneWeights.w * boneMats[(int)boneInds.w];
    Output output;
    output.position = mul(projMat, mul(modelViewMat, mul(skin, float4(position, 1.0))));
    output.texCoord = texCoord;
    output.normal = mul((float3x3)modelViewMat, mul((float3x3)skin, normal));
    return output;
}
