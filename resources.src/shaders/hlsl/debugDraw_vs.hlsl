uniform float4x4 vp;
uniform float pointSize;

struct Output {
    float4 position : POSITION;
    float4 color : COLOR0;
    float size : PSIZE;
};

Output main(float4 position : POSITION, float4 color : COLOR0) {
    Output output;
    output.position = mul(vp, position);
    output.color = color;
    output.size = pointSize;
    return output;
}
