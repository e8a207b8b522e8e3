// The sky is a grid over the screen: its gradient (non-whole powers) is worked per vertex,
// leaving each pixel a normalise and a few multiplies for the sun.
layout(location = 0) in vec2 aPos;
uniform vec3 uRight, uUp, uForward, uTop, uHorizon, uBottom;
uniform vec2 uTan;
out vec3 vDir;
out vec3 vCol;
void main() {
  vDir = uForward + uRight * aPos.x * uTan.x + uUp * aPos.y * uTan.y;
  vec3 d = normalize(vDir);
  vCol = d.y >= 0.0 ? mix(uHorizon, uTop, pow(d.y, 0.55)) : mix(uHorizon, uBottom, pow(-d.y, 0.35));
  gl_Position = vec4(aPos, 1.0, 1.0);
}
