// A depth map has no colour to write; GLES still wants an output.
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
