#version 130

attribute vec3 position;
attribute vec2 texCoord;
attribute vec3 normal;
attribute vec4 boneInds;
attribute vec4 boneWeights;

uniform mat4 projMat;
uniform mat4 modelViewMat;
uniform mat4 boneMats[24];

varying vec2 vTexCoord;
varying vec3 vNormal;

void main() {
    mat4 skin = boneWeights.x * boneMats[int(boneInds.x)] + boneWeights.y * boneMats[int(boneInds.y)] +
                boneWeights.z * boneMats[int(boneInds.z)] + boneWeights.w * boneMats[int(boneInds.w)];
    gl_Position = projMat * modelViewMat * skin * vec4(position, 1.0);
    vTexCoord = texCoord;
    vNormal = mat3(modelViewMat) * mat3(skin) * normal;
}
