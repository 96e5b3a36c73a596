#version 130

attribute vec3 position;
attribute vec2 texCoord;
attribute vec3 normal;

uniform mat4 projMat;
uniform mat4 modelViewMat;

varying vec2 vTexCoord;
varying vec3 vNormal;

void main() {
    gl_Position = projMat * modelViewMat * vec4(position, 1.0);
    vTexCoord = texCoord;
    vNormal = mat3(modelViewMat) * normal;
}
