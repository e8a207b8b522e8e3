// Cars' light pools and lamp glows. vLocal: metres across the car's centre line and ahead of
// its lamps (a glow's: -1..1 over its quad); vShape: the beam's half width at the lamps, its
// widening per metre and its reach.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aShape;
layout(location = 3) in vec3 aColor;
uniform mat4 uViewProj;
out vec2 vLocal;
out vec4 vShape;
out vec3 vColor;
void main() {
  vLocal = aLocal;
  vShape = aShape;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
