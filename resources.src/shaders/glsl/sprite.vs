attribute vec2 position;
attribute vec2 texCoord;
attribute vec4 color;

uniform mat4 projMat;

varying vec2 vTexCoord;
varying vec4 vColor;

void main() {
    gl_Position = projMat * vec4(position, 0.0, 1.0);
    vTexCoord = texCoord;
    vColor = color;
}
