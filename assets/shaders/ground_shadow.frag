// Multiplies the ground under an outline by what sunlight the shadow takes away.
precision mediump float;
in float vFog;
uniform vec3 uShade;
out vec4 fragColor;
void main() { fragColor = vec4(mix(uShade, vec3(1.0), vFog), 1.0); }
